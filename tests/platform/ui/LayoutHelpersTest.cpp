/*
 * Tests the conversion of dialog units to pixels by a font's base units, and TemplatePlacer, which
 * sets a dialog's font and places its controls in those units while registering their ids. It also
 * tests the translation of DrawText format bits into Qt text flags, and the lookup of controls by
 * id among a widget's descendants.
 */
#include "platform/ui/ControlId.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DrawTextFormat.h"
#include "platform/ui/TemplatePlacer.h"

#include "QtTestApp.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ui;

TEST(DialogUnits, ScaleByBaseUnitsWithRounding) {
    const DialogBaseUnits base{6, 13};
    // 235 x 77 units: 235 * 6 / 4 = 352.5 -> 353; 77 * 13 / 8 = 125.125 -> 125.
    EXPECT_EQ(DluToPixels(QSize(235, 77), base), QSize(353, 125));
    // Each value is rounded on its own: 177*6/4 = 265.5 gives 266, 11*13/8 = 17.875 gives 18,
    // 50*6/4 = 75, and 14*13/8 = 22.75 gives 23.
    EXPECT_EQ(DluToPixels(QRect(177, 11, 50, 14), base), QRect(266, 18, 75, 23));
    // -3*6/4 = -4.5, which rounds to -5.
    EXPECT_EQ(DluToPixelsX(-3, base), -5); // rounds away from zero at the half, as MulDiv does
    EXPECT_EQ(DluToPixelsX(0, base), 0);
}

TEST(DialogUnits, BaseUnitsOfARealFontArePositive) {
    const DialogBaseUnits base = BaseUnitsOf(DialogTemplateFont());
    EXPECT_GT(base.x, 0);
    // The vertical unit (an eighth of the height) is expected to exceed the horizontal one (a
    // quarter of the average width).
    EXPECT_GT(base.y, base.x);
}

TEST(TemplatePlacer, PlacesInTheUnitsOfTheDialogsTemplateFontAndRegistersTheIds) {
    QWidget dialog;
    // ForDialog gives the dialog the template font at 9 points, and the placer's base units come
    // from that font.
    const TemplatePlacer placer = TemplatePlacer::ForDialog(dialog, 9);
    EXPECT_EQ(dialog.font().family(), DialogTemplateFont().family());
    EXPECT_EQ(dialog.font().pointSize(), 9);
    QFont nine = DialogTemplateFont();
    nine.setPointSize(9);
    const DialogBaseUnits base = BaseUnitsOf(nine);
    EXPECT_EQ(placer.Base().x, base.x);
    EXPECT_EQ(placer.Base().y, base.y);

    auto* ok = placer.Place(new QPushButton(&dialog), 1, 177, 11, 50, 14);
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 1), ok);
    EXPECT_EQ(ok->geometry(), DluToPixels(QRect(177, 11, 50, 14), base));
    // The four numbers are left, top, width and height, and a control placed without an id reads
    // back id 0.
    auto* frame = placer.PlaceWithoutId(new QWidget(&dialog), 7, 56, 101, 292);
    EXPECT_EQ(ControlIdOf(frame), 0);
    EXPECT_EQ(frame->geometry(), placer.Pixels(7, 56, 101, 292));
    EXPECT_EQ(placer.Pixels(235, 77), DluToPixels(QSize(235, 77), base));
    // A rectangle of units as left, top, right and bottom.
    auto* area = placer.Place(new QWidget(&dialog), 1128, Rect{114, 40, 114 + 409, 40 + 308});
    EXPECT_EQ(area->geometry(), placer.Pixels(114, 40, 409, 308));
    EXPECT_EQ(ControlIdOf(area), 1128);
    // 108 - 7 = 101 and 348 - 56 = 292, so this matches the frame placed by size.
    EXPECT_EQ(placer.PlaceWithoutId(new QWidget(&dialog), Rect{7, 56, 108, 348})->geometry(),
              frame->geometry());
}

TEST(DrawTextFormat, FlagCombinationsOfTheLayouts) {
    struct Case {
        std::uint32_t format;
        int expected;
    };
    // 37 is DT_CENTER (1) | DT_VCENTER (4) | DT_SINGLELINE (32), and 21 swaps DT_SINGLELINE for
    // DT_WORDBREAK (16). Mnemonics are shown unless DT_NOPREFIX is set, and 0 gives left and top.
    const Case cases[] = {
        // centre, vertical centre, single line (the splash text)
        {37, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic},
        // centre, vertical centre, word break: vertical centring needs a single line
        {21, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
        {0, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQtTextFlags(c.format), c.expected) << "format " << c.format;
}

TEST(ControlId, ControlsAreFoundByTheirIds) {
    QWidget dialog;
    auto* ok = new QPushButton(&dialog);
    auto* inner = new QWidget(&dialog);
    // Nested one level down, so FindControl must search beyond direct children.
    auto* deep = new QPushButton(inner);
    SetControlId(ok, 1);
    SetControlId(deep, 1005);
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 1), ok);
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 1005), deep);
    EXPECT_EQ(FindControl<QPushButton>(&dialog, 2), nullptr);
    // A null parent gives nullptr, and a widget with no registered id reads as 0.
    EXPECT_EQ(FindControl<QWidget>(nullptr, 1), nullptr);
    EXPECT_EQ(ControlIdOf(deep), 1005);
    EXPECT_EQ(ControlIdOf(inner), 0);
}
