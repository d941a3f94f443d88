#include "glimra/ui/messageBox.h"

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/gfx/scaledFont.h"
#include "glimra/ui/dialogStyle.h"
#include "glimra/ui/font.h"
#include "glimra/ui/pushButton.h"

#include <string_view>
#include <utility>

namespace glimra::ui {

namespace {

constexpr int textInset = 30;
const Font messageFont("", 400, 0, 14);

struct ButtonSpec {
    const char* label;
    int result;
};

std::vector<ButtonSpec> buttonSpecs(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok: return { { "OK", 1 } };
    case MessageBox::Buttons::OkCancel: return { { "OK", 1 }, { "Cancel", 0 } };
    case MessageBox::Buttons::YesNo: return { { "Yes", 1 }, { "No", 2 } };
    case MessageBox::Buttons::YesNoCancel: return { { "Yes", 1 }, { "No", 2 }, { "Cancel", 0 } };
    }
    return {}; // an unknown set shows no buttons; only closing the box leaves it
}

// Lines at each line feed; a carriage return before a line feed, or at the very end, is dropped.
std::vector<std::string_view> splitMessageLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

Rect MessageBox::placement(const Window* parent)
{
    if (!parent)
        return { 100, 100, 100 + boxWidth, 100 + boxHeight };
    const Rect& p = parent->geometry();
    const int left = p.left + (p.width() - boxWidth) / 2;
    const int top = p.top + (p.height() - boxHeight) / 2;
    return { left, top, left + boxWidth, top + boxHeight };
}

MessageBox::MessageBox(Window* parent, const std::string& title, const std::string& text, Buttons buttons)
    : Dialog(parent, placement(parent), title, 0, nullptr)
    , m_text(text)
{
    setResizable(false);
    setupButtons(buttons);
}

MessageBox::~MessageBox() = default;

int MessageBox::showModal(Window* parent, const std::string& title, const std::string& text, Buttons buttons)
{
    MessageBox box(parent, title, text, buttons);
    return box.exec();
}

void MessageBox::setupButtons(Buttons buttons)
{
    const auto specs = buttonSpecs(buttons);
    const int count = int(specs.size());
    const int x0 = (410 - 90 * count) / 2; // 80 wide, 10 apart, centred in the 400-wide box
    for (int i = 0; i < count; ++i) {
        auto button = std::make_unique<PushButton>(Rect { x0 + 90 * i, 130, x0 + 90 * i + 80, 160 }, specs[i].label);
        const int result = specs[i].result;
        button->clicked.connect([this, result](ButtonClickEvent&) { done(result); });
        m_buttons.push_back(addChild(std::move(button)));
    }
}

void MessageBox::paint(gfx::Canvas* canvas, const Rect& dirty)
{
    Dialog::paint(canvas, dirty);
    const gfx::Color color = dialogStyle() ? dialogStyle()->textColor : 0xff000000;
    gfx::Paint paint(color);
    paint.setAntiAlias(true);
    const gfx::ScaledFont font = messageFont.toScaledFont();
    const gfx::FontMetrics metrics = font.metrics();
    const float lineHeight = metrics.descent - metrics.ascent + metrics.leading;
    const float available = float(width() - 2 * textInset);
    float baseline = textInset - metrics.ascent;
    for (std::string_view line : splitMessageLines(m_text)) {
        if (line.empty()) {
            baseline += lineHeight;
            continue;
        }
        while (!line.empty()) {
            std::size_t pieceEnd = line.size();
            if (line.size() > 1 && font.measureText(line) > available) {
                // The last space before which the text still fits; a word wider than the area overflows.
                std::size_t fitting = std::string_view::npos;
                for (std::size_t space = line.find(' ', 1); space != std::string_view::npos;
                     space = line.find(' ', space + 1)) {
                    if (font.measureText(line.substr(0, space)) > available)
                        break;
                    fitting = space;
                }
                if (fitting != std::string_view::npos)
                    pieceEnd = fitting;
            }
            canvas->drawText(line.substr(0, pieceEnd), float(textInset), baseline, font, paint);
            baseline += lineHeight;
            line.remove_prefix(pieceEnd);
            if (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
        }
    }
}

} // namespace glimra::ui
