#pragma once

#include "platform/grid/GridColumn.h"

#include <QIcon>

#include <vector>

namespace vcrm {

// The pictures of the mail lists, by their number in the mail image list:
// 0 high priority, 1 low priority, 2 attachment, 7 read message, 8 unread
// message, 15 to 19 the marks 2 to 6 (read composed message, unread and read
// reply, unread and read forward). Other numbers give an empty icon.
QIcon MailPicture(int Index);

// What the picture columns of a message list show for their values.
// Marks: 0 and 1 as unread and read, 2 to LastMark as their pictures 15 on;
// the marks above LastMark show nothing.
std::vector<ValueListItem> MailMarkPictures(int LastMark);
// The attachment flag: 1 shows the attachment picture.
std::vector<ValueListItem> MailFilesPictures();
// The priority: 1 high, 5 low; normal shows nothing.
std::vector<ValueListItem> MailPriorityPictures();

} // namespace vcrm
