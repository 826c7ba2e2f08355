// Text typed into a widget as the PC's keyboard gives it: a capital letter
// comes with Shift held. QTest::keyClicks sends it with no Shift, as no key
// does; the listing, like the Spectrum, makes a letter a capital for Shift
// or for CAPS LOCK, not for the case of the text.
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace talvoc::test {

inline void TypeKeys(QWidget* widget, const QString& text) {
  for (const QChar c : text)
    QTest::keyClick(widget, c.toLatin1(), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
}

}  // namespace talvoc::test
