#pragma once

// The shortcut cell of a key-binding row: the chord as keycaps, "Unbound"
// when the command has none, or the framed "Press keys…" while its row
// records. Any mouse release on it calls the click callback. It knows nothing
// of commands: the section hands it the texts and rebuilds it on every change.

#include "desktop/kit/palette.h"
#include "glimra/ui/widget.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimra::ui {
class KbdStyle;
}

namespace vantor::desktop {

class ShortcutCaptureControl : public glimra::ui::Widget {
public:
    ShortcutCaptureControl(std::vector<std::string> keys, bool recording, std::shared_ptr<glimra::ui::KbdStyle> kbdStyle,
        const Palette& palette, std::function<void()> onClick);
    ~ShortcutCaptureControl() override;

    glimra::ui::Size preferredSize() const override;
    const std::vector<std::string>& keys() const { return m_keys; }
    bool isRecording() const { return m_recording; }

protected:
    void paint(glimra::gfx::Canvas* canvas, const glimra::ui::Rect& dirty) override;

private:
    glimra::ui::Size computeSize() const;
    void drawCaption(glimra::gfx::Canvas* canvas, const std::string& text, std::uint32_t textColor,
        std::uint32_t borderColor) const;

    std::vector<std::string> m_keys;
    bool m_recording;
    std::shared_ptr<glimra::ui::KbdStyle> m_kbdStyle;
    Palette m_palette;
};

} // namespace vantor::desktop
