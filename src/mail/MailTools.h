#pragma once

#include <QByteArray>

namespace vcrm {

// The 8-bit Cyrillic code pages a message may arrive in, in the order of the
// recoding tables.
enum class CyrillicCodePage { Cp866 = 0, Iso8859_5 = 1, Koi8R = 2, MacCyrillic = 3, Windows1251 = 4 };

// The recoding direction (1..20) from one code page to another; 0 when both
// are the same. Directions run from each source to the other four targets in
// table order.
int CyrillicDirection(CyrillicCodePage from, CyrillicCodePage to);

// Recodes the 64 letters А..я (Ё and ё are not among them) of Text along
// Direction (1..20); every other byte, and every byte of a direction outside
// 1..20, passes unchanged.
void RecodeCyrillic(const QByteArray& Text, int Direction, QByteArray& Result);
QByteArray RecodeCyrillic(const QByteArray& Text, int Direction);

} // namespace vcrm
