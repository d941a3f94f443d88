/*
 * Draws a popup list of tasks from a TaskRegistry and turns clicks on it into cancel, remove and
 * fold requests. The popup holds a ScrollView around a Content widget; the registry's changed
 * signal leads to onTasksChanged, which resizes both and starts or stops the spinner timer. Each
 * tick advances a phase in Content, which repaints. Content keeps no row list: height, painting
 * and hit testing walk the registry's tasks in the same order and add up taskRowHeight, so a
 * change to a row's layout has to reach all three.
 */
#include "desktop/mainWindow/tasksDropdownPopup.h"

#include "desktop/kit/activitySpinner.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/svgIcons.h"
#include "desktop/git/taskRegistry.h"
#include "glimra/gfx/canvas.h"
#include "glimra/gfx/paint.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/event.h"
#include "glimra/ui/scrollView.h"
#include "glimra/ui/textPainter.h"

#include <algorithm>

namespace vantor::desktop {

using glimra::ui::Point;
using glimra::ui::Rect;
using Task = TaskRegistry::Task;

namespace {

constexpr int rowsTop = 8;
// Right end of the title and percentage: 282, which is 6 pixels short of the close button at 288.
constexpr float rightLimit = 288 - 6;
// Message text starts at x 64, so this width ends it at 308, level with the close button's right
// edge.
constexpr float messageWidth = 244;

// Uses the popup's address as the key, so start and stop name the same timer and two live popups
// get different ones.
std::uint64_t timerKey(const TasksDropdownPopup* popup) { return reinterpret_cast<std::uintptr_t>(popup); }

// Counts newlines plus one, which matches the lines paintMessage draws: "a\nb" gives 2, an empty
// text 1, and a trailing newline adds an empty line.
int messageLineCount(const TaskMessage& message)
{
    return static_cast<int>(std::ranges::count(message.text, '\n')) + 1;
}

// The title line takes 44 pixels, the message toggle 24 more, and an unfolded task 20 per message
// line. An expanded task with the messages "a\nb" and "c" has three lines and is 68 + 60 = 128
// high.
int taskRowHeight(const Task& task)
{
    if (task.messages.empty())
        return 44;
    if (!task.expanded)
        return 68;
    int lines = 0;
    for (const auto& message : task.messages)
        lines += messageLineCount(message);
    return 68 + 20 * lines;
}

// Both rectangles are in Content's coordinates, with `top` the upper edge of the task's row. Their
// vertical ranges, 12 to 32 and 44 to 68, do not overlap.
Rect closeButtonRect(int top) { return { 288, top + 12, 308, top + 32 }; }
Rect messagesToggleRect(int top) { return { 0, top + 44, 320, top + 68 }; }

// The right and bottom edges are excluded, so a point on the border between two adjoining
// rectangles belongs to one of them.
bool inside(const Rect& rect, Point point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

glimra::ui::Font uiFont(float size) { return glimra::ui::Font { {}, 400, 0, size }; }

// `x` is the left edge; the centring is vertical only. Ascent is negative (above the baseline) and
// descent positive: with -12 and 4 around a centre of 22 the baseline lands at 26.
void drawCentredText(glimra::gfx::Canvas* canvas, std::string_view text, const glimra::ui::Font& font, float x,
                     float centreY, std::uint32_t color)
{
    const auto metrics = glimra::ui::fontMetrics(font);
    glimra::ui::drawText(canvas, text, font, x, centreY - (metrics.ascent + metrics.descent) / 2, color);
}

void fillRoundRect(glimra::gfx::Canvas* canvas, glimra::gfx::RectF rect, float radius, std::uint32_t color)
{
    glimra::gfx::Paint paint;
    paint.setAntiAlias(true);
    paint.setColor(color);
    canvas->drawRoundRect(rect, radius, radius, paint);
}

// Replaces the top byte and keeps the colour: 0xFF112233 with alpha 0x80 becomes 0x80112233. The
// alpha must fit in one byte.
std::uint32_t withAlphaByte(std::uint32_t color, std::uint32_t alpha) { return (color & 0x00FFFFFFu) | (alpha << 24); }

} // namespace

// [SECTION] Popup

TasksDropdownPopup::TasksDropdownPopup(glimra::ui::Widget* anchor, TaskRegistry* registry, std::filesystem::path assetsDir)
    : Popup(anchor, popupWidth, std::min(Content::contentHeight(*registry), maximumHeight))
    , m_registry(registry)
{
    const int contentHeight = Content::contentHeight(*registry);
    auto content = std::make_unique<Content>(registry, assetsDir);
    content->setGeometry({ 0, 0, popupWidth, contentHeight });
    // The plain pointer is taken before ownership moves to the scroll view; the popup uses it
    // later to resize and animate the rows.
    m_content = content.get();
    auto scrollView = std::make_unique<glimra::ui::ScrollView>(Rect { 0, 0, popupWidth, height() });
    scrollView->setContent(std::move(content));
    scrollView->setContentSize(glimra::ui::Size { popupWidth, contentHeight });
    m_scrollView = addChild(std::move(scrollView));
    // Connected once m_content and m_scrollView are set, because the slot uses both. A task may
    // already be running when the popup opens, hence the direct updateAnimating call that follows.
    m_changedConnection = registry->changed.connect([this] { onTasksChanged(); });
    updateAnimating();
}

TasksDropdownPopup::~TasksDropdownPopup()
{
    // The timer callback and the registry slot both capture `this`, so both are released before
    // the popup's members and children go away.
    stopAnimating();
    m_changedConnection = glimra::ui::ScopedConnection();
}

// Content always gets its full height, while the popup stops at maximumHeight. Growing from 144 to
// 520 makes the popup 400 high and leaves the rest to scrolling; growing on from 520 to 600
// changes the content size alone.
void TasksDropdownPopup::onTasksChanged()
{
    const int contentHeight = Content::contentHeight(*m_registry);
    m_content->setGeometry({ 0, 0, popupWidth, contentHeight });
    m_scrollView->setContentSize(glimra::ui::Size { popupWidth, contentHeight });
    const int popupHeight = std::min(contentHeight, maximumHeight);
    if (popupHeight != height()) {
        const Rect old = geometry();
        setGeometry({ old.left, old.top, old.left + popupWidth, old.top + popupHeight });
        m_scrollView->setGeometry({ 0, 0, popupWidth, popupHeight });
        // The new geometry keeps the old top left corner, so the popup is placed against its
        // anchor again once its height is known.
        placeNearAnchor(1);
    }
    updateAnimating();
    update();
}

// Safe to call after any change: m_animating keeps a second timer from being started while one is
// running, and the timer stops when no task is running any more.
void TasksDropdownPopup::updateAnimating()
{
    const bool running = std::ranges::any_of(m_registry->tasks(), [](const Task& task) {
        return task.status == TaskStatus::running;
    });
    if (running && !m_animating) {
        auto* app = glimra::ui::Application::instance();
        // Without an application the flag stays false, so the next registry change tries again.
        if (!app)
            return;
        m_animating = true;
        app->platform().startAnimationTimer(timerKey(this), [this] { onAnimationTick(); });
    } else if (!running) {
        stopAnimating();
    }
}

void TasksDropdownPopup::stopAnimating()
{
    if (!m_animating)
        return;
    // Cleared even if the application is already gone, in which case there is no platform left to
    // ask.
    m_animating = false;
    if (auto* app = glimra::ui::Application::instance())
        app->platform().stopAnimationTimer(timerKey(this));
}

void TasksDropdownPopup::onAnimationTick()
{
    // Five degrees per tick, wrapped so that the value stays bounded: 358 becomes 363 and then 3.
    float phase = m_content->animationPhase() + 5;
    if (phase > 360)
        phase -= 360;
    m_content->setAnimationPhase(phase);
}

void TasksDropdownPopup::paint(glimra::gfx::Canvas* canvas, const Rect&)
{
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    fillRoundRect(canvas, { 2, 4, w - 2, h }, 6, withAlphaByte(palette[20], 0x4C));
    fillRoundRect(canvas, { 0, 0, w, h }, 6, palette[30]);
    glimra::gfx::Paint border;
    border.setAntiAlias(true);
    border.setStyle(glimra::gfx::PaintStyle::Stroke);
    border.setStrokeWidth(1);
    border.setColor(palette[9]);
    // Inset by half a pixel so that the one pixel stroke lies inside the popup's edge instead of
    // straddling it.
    canvas->drawRoundRect({ 0.5f, 0.5f, w - 0.5f, h - 0.5f }, 6, 6, border);
}

// [SECTION] Content

TasksDropdownPopup::Content::Content(TaskRegistry* registry, const std::filesystem::path& assetsDir)
    : m_registry(registry)
{
    const Palette& palette = currentPalette();
    // The icons are tinted here, once, with the palette current at construction. Their order is
    // what paintTaskRow and paintMessage index by.
    m_statusIcons = { loadTintedSvgIcon(assetsDir / "success.svg", palette[18], 14),
                      loadTintedSvgIcon(assetsDir / "warning.svg", palette[19], 14),
                      loadTintedSvgIcon(assetsDir / "error.svg", palette[17], 14) };
    m_levelIcons = { loadTintedSvgIcon(assetsDir / "info.svg", palette[13], 11),
                     loadTintedSvgIcon(assetsDir / "warning.svg", palette[19], 11),
                     loadTintedSvgIcon(assetsDir / "error.svg", palette[17], 11) };
}

TasksDropdownPopup::Content::~Content() = default;

// The 16 is rowsTop above the first row and the same space below the last. Tasks of 44 and 128
// pixels give 188. The constructor calls this before any Content exists, which is why it is
// static.
int TasksDropdownPopup::Content::contentHeight(const TaskRegistry& registry)
{
    if (registry.tasks().empty())
        return 60;
    int height = 16;
    for (const Task& task : registry.tasks())
        height += taskRowHeight(task);
    return height;
}

void TasksDropdownPopup::Content::setAnimationPhase(float degrees)
{
    m_animationPhase = degrees;
    update();
}

void TasksDropdownPopup::Content::paint(glimra::gfx::Canvas* canvas, const Rect&)
{
    const Palette& palette = currentPalette();
    const auto& tasks = m_registry->tasks();
    const float w = static_cast<float>(width());
    if (tasks.empty()) {
        const auto font = uiFont(13);
        const std::string text = "No active tasks";
        drawCentredText(canvas, text, font, (w - glimra::ui::textAdvance(text, font)) / 2,
                        static_cast<float>(height()) / 2, palette[13]);
        // Both ways out of paint end the cache's paint pass, including this one, which fitted no
        // text.
        m_fittedTexts.endPaint();
        return;
    }
    int top = rowsTop;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Task& task = tasks[i];
        const float t = static_cast<float>(top);
        // The line lies on the upper edge of a row, so the first row has none.
        if (i > 0) {
            glimra::gfx::Paint separator;
            separator.setStyle(glimra::gfx::PaintStyle::Stroke);
            separator.setStrokeWidth(1);
            separator.setColor(withAlphaByte(palette[9], 0x80));
            canvas->drawLine(12, t, w - 12, t, separator);
        }
        paintTaskRow(canvas, i, t);
        if (!task.messages.empty()) {
            paintMessagesToggle(canvas, i, t + 44);
            if (task.expanded) {
                // Messages begin below the toggle, at the 68 pixels taskRowHeight reserves, and
                // advance by the same 20 per line that it counts.
                float v = t + 68;
                for (const auto& message : task.messages) {
                    paintMessage(canvas, message.level, message.text, v);
                    v += 20.0f * static_cast<float>(messageLineCount(message));
                }
            }
        }
        top += taskRowHeight(task);
    }
    m_fittedTexts.endPaint();
}

void TasksDropdownPopup::Content::paintTaskRow(glimra::gfx::Canvas* canvas, std::size_t index, float t)
{
    const Palette& palette = currentPalette();
    const Task& task = m_registry->tasks()[index];
    const float c = t + 22;
    if (task.status == TaskStatus::running) {
        // The row index shifts the angle by 40 degrees, so several spinners do not turn in step:
        // row 2 at phase 10 is drawn at 90.
        drawActivitySpinner(*canvas, 21, c, 14, static_cast<float>(index) * 40 + m_animationPhase,
                            withAlphaByte(palette[13], 0x3C), palette[15]);
    } else {
        // A status that is neither running, succeeded nor warning gets the error icon.
        const glimra::ui::Image& icon = task.status == TaskStatus::succeeded ? m_statusIcons[0]
                                        : task.status == TaskStatus::warning ? m_statusIcons[1]
                                                                             : m_statusIcons[2];
        if (icon.isValid())
            icon.draw(canvas, { 14, static_cast<int>(t) + 15, 28, static_cast<int>(t) + 29 });
    }

    const Rect close = closeButtonRect(static_cast<int>(t));
    const bool closeHovered = m_hover.row == static_cast<int>(index) && m_hover.close;
    fillRoundRect(canvas, { static_cast<float>(close.left), static_cast<float>(close.top),
                            static_cast<float>(close.right), static_cast<float>(close.bottom) },
                  4, closeHovered ? palette[6] : 0x00000000u);
    const auto closeFont = uiFont(14);
    const std::string cross = "×";
    drawCentredText(canvas, cross, closeFont,
                    static_cast<float>(close.left) + (20 - glimra::ui::textAdvance(cross, closeFont)) / 2,
                    static_cast<float>(close.top) + 10, palette[12]);

    // Laid out from the right: the percentage ends at 282 and the title gets what remains. A
    // percentage 24 pixels wide moves the limit to 254, which leaves the title 254 - 36 - 4 = 214
    // pixels.
    float right = rightLimit;
    if (task.progress) {
        const auto font = uiFont(11);
        const std::string percent = std::to_string(*task.progress) + "%";
        const float width = glimra::ui::textAdvance(percent, font);
        drawCentredText(canvas, percent, font, right - width, c, palette[13]);
        right -= width + 4;
    }
    const auto titleFont = uiFont(13);
    drawCentredText(canvas, m_fittedTexts.fitted(task.title, titleFont, right - 36 - 4, WhenNothingFits::drawNothing),
                    titleFont, 36, c, palette[11]);
}

void TasksDropdownPopup::Content::paintMessagesToggle(glimra::gfx::Canvas* canvas, std::size_t index, float u)
{
    const Palette& palette = currentPalette();
    const Task& task = m_registry->tasks()[index];
    // Hit testing and this highlight cover the same band, the popup's full width and 24 pixels
    // high.
    if (m_hover.row == static_cast<int>(index) && m_hover.toggle)
        fillRoundRect(canvas, { 0, u, 320, u + 24 }, 0, withAlphaByte(palette[6], 0x28));
    const auto triangleFont = uiFont(8);
    const std::string triangle = task.expanded ? "▼" : "▶";
    drawCentredText(canvas, triangle, triangleFont, 36, u + 12, palette[13]);
    const std::size_t count = task.messages.size();
    const std::string label = std::to_string(count) + (count == 1 ? " message" : " messages");
    drawCentredText(canvas, label, uiFont(11), 36 + glimra::ui::textAdvance(triangle, triangleFont) + 5, u + 12,
                    palette[13]);
}

void TasksDropdownPopup::Content::paintMessage(glimra::gfx::Canvas* canvas, int level, const std::string& text, float v)
{
    const Palette& palette = currentPalette();
    // Levels other than 1 and 2 are shown with the info icon.
    const glimra::ui::Image& icon = level == 2 ? m_levelIcons[2] : level == 1 ? m_levelIcons[1] : m_levelIcons[0];
    // Centres the 11 pixel icon in the first 20 pixel line, rounding down: v 76 gives 80. Further
    // lines of the message have no icon.
    const int iconTop = static_cast<int>(v + 4.5f);
    if (icon.isValid())
        icon.draw(canvas, { 48, iconTop, 59, iconTop + 11 });
    const auto font = uiFont(11);
    float centre = v + 10;
    std::string_view rest = text;
    // Splits at newlines and fits each line separately. When none is left, `end` is npos, substr
    // takes the whole rest, and the loop ends after drawing it.
    for (;;) {
        const std::size_t end = rest.find('\n');
        const std::string line(rest.substr(0, end));
        drawCentredText(canvas, m_fittedTexts.fitted(line, font, messageWidth, WhenNothingFits::drawNothing), font, 64,
                        centre, palette[12]);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
        centre += 20;
    }
}

// Walks the rows as paint does. After a first task without messages (44 pixels) the second row
// starts at 52 and its close button spans y 64 to 84. Elsewhere the result is the default Hit with
// row -1.
TasksDropdownPopup::Content::Hit TasksDropdownPopup::Content::hitAt(Point point) const
{
    int top = rowsTop;
    const auto& tasks = m_registry->tasks();
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (inside(closeButtonRect(top), point))
            return { static_cast<int>(i), true, false };
        // A task without messages has no toggle; testing for one would catch points that belong to
        // the next row.
        if (!tasks[i].messages.empty() && inside(messagesToggleRect(top), point))
            return { static_cast<int>(i), false, true };
        top += taskRowHeight(tasks[i]);
    }
    return {};
}

void TasksDropdownPopup::Content::mousePressEvent(glimra::ui::MouseButtonPressEvent& event)
{
    const Hit hit = hitAt(event.position());
    if (hit.row < 0)
        return;
    const Task& task = m_registry->tasks()[static_cast<std::size_t>(hit.row)];
    // `task` refers into the registry, whose contents may change during the calls below, so the id
    // is copied first.
    const std::uint64_t id = task.id;
    event.accept();
    // The registry announces the change; the popup resizes and repaints from its slot.
    if (hit.close) {
        // A task that can be cancelled is asked to stop and its row is not removed here; one
        // without a cancel function is removed at once.
        if (task.cancel) {
            auto cancel = task.cancel; // the registry may drop it while it runs
            cancel();
        } else {
            m_registry->removeTask(id);
        }
    } else {
        m_registry->toggleExpanded(id);
    }
}

void TasksDropdownPopup::Content::mouseMoveEvent(glimra::ui::MouseMoveEvent& event)
{
    const Hit hit = hitAt(event.position());
    // Compares row and both flags, so moving within one button requests no repaint.
    if (hit != m_hover) {
        m_hover = hit;
        update();
    }
}

void TasksDropdownPopup::Content::mouseLeaveEvent(glimra::ui::MouseLeaveEvent&)
{
    if (m_hover.row >= 0) {
        m_hover = {};
        update();
    }
}

} // namespace vantor::desktop
