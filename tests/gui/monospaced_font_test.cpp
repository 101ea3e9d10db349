// The face of the lists laid out in columns, on any set of installed fonts.
#include "gui_fixture.h"

#include "display/monospaced_font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// "monospace" resolving to a proportional face: another face, monospaced, is used instead.
TEST(MonospacedFont, AProportionalFaceIsReplacedByAMonospacedOne) {
    gui_app();
    QFont proportional = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    proportional.setPixelSize(13);
    ASSERT_FALSE(has_equal_advances(proportional))
        << QFontInfo(proportional).family().toStdString();
    QFont f = monospaced_font_from(proportional);
    QFontMetrics drawn(f);
    EXPECT_EQ(drawn.horizontalAdvance('i'), drawn.horizontalAdvance('W'))
        << QFontInfo(f).family().toStdString();
    EXPECT_EQ(f.pixelSize(), 13);

    QFont mono = monospaced_font(13);
    EXPECT_TRUE(has_equal_advances(mono));
    EXPECT_EQ(monospaced_font_from(mono), mono) << "a monospaced face is kept";
}

} // namespace
