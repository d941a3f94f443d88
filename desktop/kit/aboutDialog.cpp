/*
 * Builds the whole dialog once, from its constructor: a centred column with the logo, the name and
 * two lines of text above a row with the OK button. An empty widget between them takes the spare
 * height and so pushes the button row to the bottom.
 */
#include "desktop/kit/aboutDialog.h"

#include "desktop/kit/dialogFrame.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/shapeWidgets.h"
#include "desktop/kit/styleMakers.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/pushButtonStyle.h"
#include "glimra/ui/textPainter.h"

namespace vantor::desktop {

using namespace glimra::ui;

AboutDialog::AboutDialog(Window* parent, std::filesystem::path assetsDir)
    : Dialog(parent, centredDialogRect(parent, 360, 260), "About Vantor", 0)
    , m_assetsDir(std::move(assetsDir))
{
    prepareDialogFrame(*this);
    buildContent();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::buildContent()
{
    const Palette& p = currentPalette();
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Center, 0);
    column->setPadding(32, 20, 20, 20);
    if (!m_assetsDir.empty()) {
        // Loaded at about five times the 82 x 64 it is shown at, in nearly the same proportions
        // (1.29 against 1.28).
        Image logo = Image::fromSvgFileSized((m_assetsDir / "vantor-logo.svg").string(), 420, 326);
        column->addWidget(std::make_unique<SvgWidget>(std::move(logo), Size { 82, 64 }, p[15]), fixedItem());
    }
    column->addWidget(makeVerticalSpace(16), fixedItem());
    column->addWidget(makeDialogText("Vantor", 700, 20, p[11]), fixedItem());
    column->addWidget(makeVerticalSpace(6), fixedItem());
    column->addWidget(makeDialogText("Version 0.1 (beta)", 400, 13, p[12]), fixedItem());
    column->addWidget(makeVerticalSpace(4), fixedItem());
    column->addWidget(makeDialogText("A visual Git client", 400, 12, p[13]), fixedItem());
    column->addWidget(std::make_unique<Widget>(), spacerItem());

    // OK is centred and 8 px wider than an operation dialog's button.
    auto row = std::make_unique<Widget>();
    row->setPreferredSize({ 0, dialogButtonHeight() });
    auto buttons = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 0);
    // This spacer and the one after the button share the spare width equally, which centres the
    // button.
    buttons->addWidget(std::make_unique<Widget>(), spacerItem());
    auto ok = std::make_unique<PushButton>("OK", makePrimaryButtonStyle());
    ok->clicked.connect([this](ButtonClickEvent&) { accept(); });
    // Has to come before `ok` is moved into the layout, after which ok.get() would be null.
    setDefaultButton(ok.get()); // Escape closes it as its window's close button does
    // The label's width rounded up, plus 32 px around it: a label of 17.2 px gives int(18.7) + 32
    // = 50.
    buttons->addWidget(std::move(ok), fixedBasisItem(int(textAdvance("OK", uiFont(700, 12)) + 1.5f) + 32));
    buttons->addWidget(std::make_unique<Widget>(), spacerItem());
    row->setLayout(std::move(buttons));
    // Stretch overrides the column's centring for this row. Its preferred width is 0, so without
    // it the row would have no width to centre the button in.
    column->addWidget(std::move(row), { .grow = 0, .shrink = 0, .alignSelf = AlignSelf::Stretch });
    setLayout(std::move(column));
}

} // namespace vantor::desktop
