#pragma once

#include "platform/grid/GridColumn.h"

#include <QIcon>
#include <QList>

#include <vector>

namespace vcrm {

// The pictures of the mail screens, by the indexes the lists use:
// 0 high and 1 low priority, 2 attachment, 4 a group (6 when selected),
// 7 read and 8 unread message, 9 the top of the tree, 10 Deleted, 11 Inbox,
// 12 Outbox, 13 Drafts, 14 Sent, 15 to 19 the composed, reply and forward
// marks 2 to 6. Indexes without a picture give an empty icon.
QList<QIcon> MailImageList();
QIcon MailImage(int Index);

// The picture of a message's read mark in the message lists (-1: none).
int MailMarkImageIndex(int Mark);
// The picture of a mail group: the top level by its depth, the others by
// their kind (SysCode).
int MailGroupImageIndex(bool TopLevel, int SysCode, bool Selected);

// What the picture columns of a message list show for their values.
// Marks: 0 and 1 as unread and read, 2 to LastMark as their pictures 15 on;
// the marks above LastMark show nothing.
std::vector<ValueListItem> MailMarkPictures(int LastMark);
// The attachment flag: 1 shows the attachment picture.
std::vector<ValueListItem> MailFilesPictures();
// The priority: 1 high, 5 low; normal shows nothing.
std::vector<ValueListItem> MailPriorityPictures();

} // namespace vcrm
