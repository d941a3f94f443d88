/*
 * Holds an editable UTF-8 text and lets the keyboard, the mouse and the clipboard change it. Caret
 * and selection are byte offsets into m_text; m_carets, rebuilt by relayoutGlyphs, turns offsets
 * into x positions and mouse positions back into offsets. A user's edit runs in a fixed order:
 * keep the old text and selection, change m_text, lay it out again, settle the caret on a
 * boundary, record the edit in the history, announce the change. Layout must come before settling,
 * because clustered text takes its boundaries from m_carets. Painting hands the style a
 * TextFieldLook of the current state.
 */
#include "glimra/ui/textField.h"

#include "glimra/gfx/utf8.h"
#include "glimra/ui/application.h"
#include "glimra/ui/applicationImpl.h"
#include "glimra/ui/clipboard.h"
#include "glimra/ui/complexText.h"
#include "glimra/ui/currentTheme.h"
#include "glimra/ui/textPainter.h"
#include "glimra/ui/theme.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace glimra::ui {

namespace {

const std::string bullet = "\xE2\x80\xA2"; // U+2022

// Compares with ASCII bytes alone. No byte of a multi-byte UTF-8 character equals one of these, so
// the word scans can step byte by byte without mistaking part of a character for a space.
bool isWhitespace(char byte) { return byte == '\t' || byte == '\n' || byte == '\r' || byte == ' '; }

// Characters as the layout reads them: a byte that is not UTF-8 is one of its own.
std::size_t charLength(const std::string& text, std::size_t pos) { return gfx::utf8CharacterLength(text, pos); }

std::size_t prevCharStart(const std::string& text, std::size_t pos)
{
    return pos == 0 ? 0 : gfx::utf8CharacterStartBefore(text, pos);
}

/** The longest prefix of whole clusters within `limit` bytes: an emoji sequence is never cut into another emoji. */
std::size_t fittingLength(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    const bool clustered = needsComplexLayout(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // With "a€" (one byte and three) and a limit of 3, the first step ends at 1 and the next
        // would end at 4, so the result is 1 and the euro sign is left out whole.
        std::size_t next = clustered ? nextGraphemeBoundary(text, pos) : pos + charLength(text, pos);
        if (next > limit)
            break;
        pos = next;
    }
    return pos;
}

std::int64_t nowMs()
{
    // The platform's clock when an application exists, else the steady clock, so a field also
    // works without an application. The result counts from the clock's epoch: compare two
    // readings, don't read one as a time of day.
    auto now = Application::instance() ? Application::instance()->platform().now() : std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

bool holds(KeyModifier modifiers, KeyModifier bit) { return (modifiers & bit) != KeyModifier::None; }

// AltGr arrives as Control+Alt on many platforms. Its characters ('@', '{',
// '€', 'ł') are text to type; a chord of Control+Alt with a plain letter or
// digit stays a chord, so shortcuts such as Ctrl+Alt+F still reach the window.
bool isAltGrText(const std::string& text)
{
    if (text.empty())
        return false;
    // A single byte is text when it is printable ASCII but no letter or digit: '@' (0x40) passes,
    // 'f' and a tab do not.
    if (text.size() == 1) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        return c >= 0x20 && c < 0x7F && !std::isalnum(c);
    }
    // More than one byte, such as '€' with its three, cannot be a plain ASCII letter or digit, so
    // it is typed text.
    return true;
}

} // namespace

// Text beyond `maxLength` bytes is dropped at a cluster boundary, and a null style is replaced by
// the current theme's. The caret starts at the end of the text, and no textChanged is emitted.
TextField::TextField(const Rect& geometry, const std::string& text, std::shared_ptr<TextFieldStyle> style,
    std::size_t maxLength)
    : Control(geometry)
    , m_text(text.substr(0, fittingLength(text, maxLength)))
    , m_maxLength(maxLength)
    , m_style(style ? std::move(style) : currentTheme()->textFieldStyle())
{
    m_caret = m_selectionAnchor = m_selectionEnd = m_text.size();
    relayoutGlyphs();
}

TextField::TextField(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const std::string& text,
    std::shared_ptr<TextFieldStyle> style, std::size_t maxLength)
    : TextField(Rect::fromXYWH(x, y, width, height), text, std::move(style), maxLength)
{
}

TextField::TextField(const std::string& text, std::shared_ptr<TextFieldStyle> style, std::size_t maxLength)
    : TextField(Rect {}, text, std::move(style), maxLength)
{
}

// The blink slot holds `this`, so it must be disconnected before the field is gone.
TextField::~TextField() { m_blinkConnection.disconnect(); }

// [SECTION] Text and selection

void TextField::setText(std::string text)
{
    text.resize(fittingLength(text, m_maxLength));
    // Setting the text the field already has keeps caret and selection where they are and emits
    // nothing. The comparison comes after the cut to m_maxLength, so an overlong text whose kept
    // part is the present text counts as the same.
    if (text == m_text)
        return;
    std::string old = std::exchange(m_text, std::move(text));
    m_caret = m_selectionAnchor = m_selectionEnd = m_text.size();
    relayoutGlyphs();
    update();
    announceChange(old);
}

void TextField::setCursorPosition(std::size_t position)
{
    m_caret = snapToCharBoundary(position);
    collapseSelection();
    ensureCaretVisible();
    restartBlink();
}

void TextField::setSelection(std::size_t start, std::size_t end)
{
    // The order of the arguments is kept: with `end` before `start` the selection runs backwards
    // and the caret stands at its low end. The view is not scrolled.
    m_selectionAnchor = snapToCharBoundary(start);
    m_selectionEnd = m_caret = snapToCharBoundary(end);
    update();
}

std::pair<std::size_t, std::size_t> TextField::selectionRange() const
{
    // In ascending order whichever way the selection was made: anchor 5 and end 2 give (2, 5).
    // Both ends are snapped, so that cutting this range out of m_text never splits a character.
    return { snapToCharBoundary(std::min(m_selectionAnchor, m_selectionEnd)),
        snapToCharBoundary(std::max(m_selectionAnchor, m_selectionEnd)) };
}

std::string TextField::selectedText() const
{
    const auto [low, high] = selectionRange();
    return m_text.substr(low, high - low);
}

void TextField::collapseSelection() { m_selectionAnchor = m_selectionEnd = m_caret; }

// Rounds down to a boundary, and an offset past the end becomes the text's size. In clustered text
// the answer comes from m_carets, so it holds only while the layout matches m_text; after an edit
// call relayoutGlyphs first.
std::size_t TextField::snapToCharBoundary(std::size_t offset) const
{
    if (offset >= m_text.size())
        return m_text.size();
    return m_clustered ? m_carets.boundaryAtOrBefore(offset) : gfx::utf8CharacterStart(m_text, offset);
}

std::size_t TextField::snapForward(std::size_t offset) const
{
    const std::size_t before = snapToCharBoundary(offset);
    // An offset already on a boundary stays; one inside a character moves past it. In "a€" offset
    // 2 snaps back to 1, which differs, so the result is nextStop(1), that is 4.
    return before == std::min(offset, m_text.size()) ? before : nextStop(before);
}

// Puts the caret on a boundary of the new layout after an edit and drops the selection. The edit
// may have joined its neighbours into one cluster, leaving the caret inside it; `forward` chooses
// which side of that cluster it goes to.
void TextField::settleCaret(bool forward)
{
    m_caret = forward ? snapForward(m_caret) : snapToCharBoundary(m_caret);
    collapseSelection();
}

// Steps in the order of the text, not of the screen. Backspace and Delete rely on this in either
// direction of writing, while the arrow keys use leftOf and rightOf for clustered text.
std::size_t TextField::previousStop(std::size_t offset) const
{
    return m_clustered ? m_carets.previousBoundary(offset) : prevCharStart(m_text, offset);
}

std::size_t TextField::nextStop(std::size_t offset) const
{
    if (m_clustered)
        return m_carets.nextBoundary(offset);
    return offset < m_text.size() ? offset + charLength(m_text, offset) : offset;
}

// [SECTION] Modes

void TextField::setPasswordMode(bool on)
{
    if (on == m_passwordMode)
        return;
    // Caret and selection need no change: they count bytes of m_text, not of the bullets shown for
    // it.
    m_passwordMode = on;
    relayoutGlyphs();
    update();
}

void TextField::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // A disabled field gives up the focus, which also stops the blinking. Enabling it again does
    // not bring the focus back.
    if (!enabled)
        setFocus(false);
    update();
}

void TextField::setCaretForced(bool forced)
{
    // A forced caret shows, blinks and takes keys without the focus: isCaretVisible and
    // keyPressEvent accept either one.
    m_caretForced = forced;
    if (forced)
        startBlink();
    else
        stopBlink();
    update();
}

// [SECTION] Layout

void TextField::relayoutGlyphs()
{
    // Every change of the text comes through here: the word of a double-click drag
    // belongs to the old text, so a drag that goes on selects by characters.
    m_wordStart = m_wordEnd = 0;
    m_displayText.clear();
    // Decided from the real text, in password mode too, so an emoji sequence gets one bullet and
    // the caret steps over it as a whole.
    m_clustered = needsComplexLayout(m_text);
    if (m_style && !m_passwordMode) {
        m_displayText = m_text;
        m_carets = CaretGeometry::ofText(m_text, m_style->font);
        return;
    }
    // A bullet per cluster in password mode; without a style nothing is drawn, every x is 0.
    const float bulletAdvance = m_style && m_passwordMode && !m_text.empty() ? TextMeasurer(m_style->font).advance(bullet) : 0;
    std::vector<TextCluster> clusters;
    float right = 0;
    for (std::size_t pos = 0; pos < m_text.size();) {
        const std::size_t next = m_clustered ? nextGraphemeBoundary(m_text, pos) : pos + charLength(m_text, pos);
        m_displayText += m_passwordMode ? bullet : m_text.substr(pos, next - pos);
        // The clusters keep the byte offsets of m_text while their x positions come from the
        // bullets. With bullets 7 wide, "ab" gives bytes 0 to 1 at x 0 to 7 and bytes 1 to 2 at x
        // 7 to 14.
        clusters.push_back({ pos, next, right, right + bulletAdvance, false, bulletAdvance });
        right += bulletAdvance;
        pos = next;
    }
    m_carets = CaretGeometry(std::move(clusters), m_text.size(), false);
}

// Measured in the laid-out text, before padding and scrolling are applied.
float TextField::glyphX(std::size_t offset) const { return m_carets.caretX(offset); }

std::size_t TextField::offsetAtX(float x) const
{
    if (m_text.empty() || !m_style)
        return 0;
    // Undoes the padding and the scrolling to get an x within the text: with padding 4 and a
    // scroll of 10, x 24 in the field is 30 in the text.
    return snapToCharBoundary(m_carets.offsetAtX(x - m_style->padding + m_scrollX));
}

void TextField::ensureCaretVisible()
{
    if (!m_style)
        return;
    float visible = float(width()) - 2 * m_style->padding;
    float textWidth = m_carets.width();
    float c = glyphX(m_caret);
    // Scrolls just far enough to bring the caret to the nearer edge: with 100 visible, no scroll
    // and the caret at 130, the scroll becomes 30.
    if (c - m_scrollX > visible)
        m_scrollX = c - visible;
    else if (c < m_scrollX)
        m_scrollX = c;
    if (visible >= textWidth)
        m_scrollX = 0;
    else
        m_scrollX = std::clamp(m_scrollX, 0.0f, textWidth - visible);
}

void TextField::sizeChangedEvent(SizeChangedEvent& event)
{
    ensureCaretVisible();
    Control::sizeChangedEvent(event);
}

// [SECTION] Caret movement

void TextField::moveCaretTo(std::size_t target, bool extend)
{
    if (extend) {
        // The anchor is set only when a selection begins, so further Shift moves stretch it from
        // the same place. This reads the old caret and must come before m_caret is overwritten.
        // `target` is not snapped here, so callers pass a boundary.
        if (!hasSelection())
            m_selectionAnchor = m_caret;
        m_selectionEnd = target;
    } else {
        m_selectionAnchor = m_selectionEnd = target;
    }
    m_caret = target;
    ensureCaretVisible();
    restartBlink();
}

void TextField::moveCaretBy(int direction, bool extend)
{
    m_history.breakGroup();
    if (!extend && hasSelection()) {
        // The end of the selection on that side of the screen: in right-to-left text Left goes to its end.
        const std::size_t low = std::min(m_selectionAnchor, m_selectionEnd);
        const std::size_t high = std::max(m_selectionAnchor, m_selectionEnd);
        const bool lowIsLeft = glyphX(low) <= glyphX(high);
        // Say low is 2 and high is 5. Left to right, 2 lies further left, so Left gives true ==
        // true and picks 2. Right to left, 5 lies further left, so Left gives true == false and
        // picks 5.
        m_caret = (direction < 0) == lowIsLeft ? low : high;
        collapseSelection();
        ensureCaretVisible();
        restartBlink();
        return;
    }
    if (!m_clustered) {
        moveCaretTo(direction < 0 ? previousStop(m_caret) : nextStop(m_caret), extend);
        return;
    }
    // The next caret position on screen: through right-to-left text, Left moves on in the text.
    moveCaretTo(direction < 0 ? m_carets.leftOf(m_caret) : m_carets.rightOf(m_caret), extend);
}

// A word that starts with a mark or a joiner starts inside the cluster of the
// space before it, which the mark is drawn on: the word takes that cluster.
std::size_t TextField::wordStartBefore(std::size_t position) const
{
    // Skips the spaces before the position, then the word before them: in "foo bar", 7 gives 4,
    // and 4 gives 0.
    std::size_t p = std::min(position, m_text.size());
    while (p > 0 && isWhitespace(m_text[p - 1]))
        --p;
    while (p > 0 && !isWhitespace(m_text[p - 1]))
        --p;
    return snapToCharBoundary(p);
}

std::size_t TextField::wordEndAfter(std::size_t position) const
{
    // The mirror of wordStartBefore: in "foo bar", 0 gives 3, and 3 skips the space and gives 7.
    std::size_t p = std::min(position, m_text.size());
    while (p < m_text.size() && isWhitespace(m_text[p]))
        ++p;
    while (p < m_text.size() && !isWhitespace(m_text[p]))
        ++p;
    return snapForward(p);
}

void TextField::selectAll()
{
    // The view is not scrolled to the caret, so selecting everything in a long text leaves the
    // shown part in place.
    m_selectionAnchor = 0;
    m_selectionEnd = m_caret = m_text.size();
    update();
}

// [SECTION] Editing

void TextField::announceChange(const std::string& oldText)
{
    // An edit can leave the text as it was, such as typing "a" over a selected "a"; that emits
    // nothing. Editing methods call this last, so a listener finds text, layout, caret and history
    // in agreement.
    if (oldText == m_text)
        return;
    TextChangedEvent event(this, oldText, m_text);
    textChanged.emit(event);
}

TextEditHistory::Selection TextField::editState() const { return { m_caret, m_selectionAnchor, m_selectionEnd }; }

// Takes the state after the edit from the field itself, so call it once the caret has settled.
// `before` must have been taken before anything was removed, since it carries the selection that
// was replaced.
void TextField::recordEdit(const TextEditHistory::Selection& before, std::size_t position, std::string removed,
    std::string inserted)
{
    m_history.record(position, std::move(removed), std::move(inserted), before, editState(), nowMs());
}

// Leaves the layout out of date: the caller must call relayoutGlyphs before it snaps or measures
// anything. The caret needs no snapping yet, as it stands at the low end of a range that was
// snapped in the old layout.
std::string TextField::deleteSelection()
{
    const auto [low, high] = selectionRange();
    std::string removed = m_text.substr(low, high - low);
    m_text.erase(low, high - low);
    m_caret = low;
    collapseSelection();
    return removed;
}

void TextField::insertText(const std::string& typed)
{
    std::string old = m_text;
    const auto before = editState();
    std::string removed;
    if (hasSelection())
        removed = deleteSelection();
    // Counted after the selection is gone, so replacing works in a full field: with a limit of 10
    // and 3 of 10 bytes selected, 7 remain and there is room for 3. The comparison keeps the
    // unsigned subtraction from wrapping.
    std::size_t room = m_maxLength > m_text.size() ? m_maxLength - m_text.size() : 0;
    // Returning is possible only while nothing has changed. Once a selection was removed, the edit
    // must go on to layout, history and announcement even if nothing can be inserted.
    if (room == 0 && removed.empty())
        return;
    // The limit is in bytes; a character that does not fit whole is left out.
    std::string inserted = typed.substr(0, fittingLength(typed, room));
    std::size_t position = m_caret;
    m_text.insert(position, inserted);
    m_caret = position + inserted.size();
    relayoutGlyphs();
    // What was typed may join the cluster after it (a virama before a consonant,
    // a joiner before an emoji): the caret goes after that cluster, past all it typed.
    settleCaret(true);
    recordEdit(before, position, std::move(removed), std::move(inserted));
    ensureCaretVisible();
    restartBlink();
    announceChange(old);
}

void TextField::deleteBackward()
{
    deleteSelectionOrRange(previousStop(m_caret), m_caret, true);
}

void TextField::deleteForward()
{
    deleteSelectionOrRange(m_caret, nextStop(m_caret), false);
}

// Backspace and Delete: a selection goes whole, else the one cluster in
// [start, end) beside the caret. When the removal joins the clusters on
// either side of it into one, the caret goes to the side of that cluster
// the key deletes from, so pressing it again takes the joined cluster.
void TextField::deleteSelectionOrRange(std::size_t start, std::size_t end, bool backspace)
{
    std::string old = m_text;
    const auto before = editState();
    std::string removed;
    std::size_t position = start;
    // A selection takes precedence and the passed range is ignored; the position to record is then
    // where deleteSelection left the caret.
    if (hasSelection()) {
        removed = deleteSelection();
        position = m_caret;
    } else if (start < end) {
        removed = m_text.substr(start, end - start);
        m_text.erase(start, removed.size());
        m_caret = start;
        collapseSelection();
    }
    // Empty when there was nothing to delete, as for Backspace at the very start. The history then
    // gets no entry, and announceChange finds the text unchanged.
    if (!removed.empty()) {
        relayoutGlyphs();
        settleCaret(/* forward */ backspace);
        recordEdit(before, position, std::move(removed), "");
    }
    ensureCaretVisible();
    update();
    announceChange(old);
}

void TextField::copy()
{
    auto* app = Application::instance();
    // A password never leaves the field: the clipboard would show it to every program.
    if (m_passwordMode || !hasSelection() || !app || !app->clipboard())
        return;
    app->clipboard()->setText(selectedText());
}

void TextField::cut()
{
    // In password mode copy would put nothing on the clipboard, so deleting here would lose the
    // text.
    if (m_readOnly || m_passwordMode || !hasSelection())
        return;
    // Must run before the deletion, because it reads the selection from m_text.
    copy();
    m_history.breakGroup();
    std::string old = m_text;
    const auto before = editState();
    std::string removed = deleteSelection(); // what copy put on the clipboard
    const std::size_t position = m_caret;
    relayoutGlyphs();
    settleCaret(true);
    recordEdit(before, position, std::move(removed), "");
    ensureCaretVisible();
    update();
    announceChange(old);
}

void TextField::paste()
{
    auto* app = Application::instance();
    if (m_readOnly || !app || !app->clipboard())
        return;
    std::string text = app->clipboard()->text();
    // insertText with an empty text would still delete the selection, so an empty clipboard must
    // not reach it.
    if (!text.empty())
        insertText(text);
}

// [SECTION] History

void TextField::applyHistoryStep(std::optional<TextEditHistory::Selection> selection, const std::string& oldText)
{
    if (!selection)
        return;
    // The history has already changed m_text, so the layout is rebuilt before the stored offsets
    // are snapped against it.
    relayoutGlyphs();
    m_caret = snapToCharBoundary(selection->caret);
    m_selectionAnchor = snapToCharBoundary(selection->anchor);
    m_selectionEnd = snapToCharBoundary(selection->end);
    ensureCaretVisible();
    update();
    announceChange(oldText);
}

void TextField::undo()
{
    // Copied first, because the history changes m_text itself and announceChange needs the text as
    // it was.
    std::string old = m_text;
    applyHistoryStep(m_history.undo(m_text), old);
}

void TextField::redo()
{
    std::string old = m_text;
    applyHistoryStep(m_history.redo(m_text), old);
}

void TextField::clearHistory() { m_history.clear(); }

// [SECTION] Painting and focus

bool TextField::isCaretVisible() const { return (hasFocus() || m_caretForced) && m_enabled && m_caretPhase; }

TextFieldLook TextField::look() const
{
    TextFieldLook look;
    look.size = size();
    // In password mode these are bullets of three bytes, while caret and selection still count
    // bytes of m_text: for "ab" the end is 2 though six bytes are shown. Positions therefore have
    // to come from glyphX, not from cutting displayText at the caret.
    look.displayText = m_displayText;
    look.caret = m_caret;
    look.selectionAnchor = m_selectionAnchor;
    look.selectionEnd = m_selectionEnd;
    look.scrollX = m_scrollX;
    look.enabled = m_enabled;
    look.focused = hasFocus();
    look.caretForced = m_caretForced;
    look.caretVisible = isCaretVisible();
    // Holds `this` and reads the layout at the time of the call, so a look must not outlive the
    // field or be kept across an edit.
    look.glyphX = [this](std::size_t offset) { return glyphX(offset); };
    if (hasSelection() && m_clustered) // bidi text may show a range in pieces
        look.selectionSpans = m_carets.selectionSpans(std::min(m_selectionAnchor, m_selectionEnd),
            std::max(m_selectionAnchor, m_selectionEnd));
    return look;
}

void TextField::paint(gfx::Canvas* canvas, const Rect&)
{
    if (m_style)
        m_style->paint(look(), canvas);
}

void TextField::setStyle(std::shared_ptr<TextFieldStyle> style)
{
    m_style = std::move(style);
    // The font comes from the style, so the positions have to be measured again; with a null style
    // they all become 0.
    relayoutGlyphs();
    update();
}

void TextField::themeChanged()
{
    // Replaces the present style, including one given to the constructor or to setStyle.
    m_style = currentTheme()->textFieldStyle();
    relayoutGlyphs();
}

void TextField::setFocus(bool focus)
{
    Control::setFocus(focus);
    if (focus)
        startBlink();
    else
        stopBlink();
    update();
    if (parent())
        parent()->update();
}

void TextField::startBlink()
{
    auto* app = Application::instance();
    if (!app)
        return;
    restartBlink();
    m_blinkConnection = app->onCursorBlinkTick().connect([this] {
        m_caretPhase = !m_caretPhase;
        update();
    });
}

void TextField::stopBlink() { m_blinkConnection.disconnect(); }

// Shows the caret at once, so it does not vanish just as it moves or text is typed. It resets the
// phase and not the tick, so the next tick hides the caret however soon it comes. It also requests
// the repaint for callers such as moveCaretTo.
void TextField::restartBlink()
{
    m_caretPhase = true;
    update();
}

// [SECTION] Input

void TextField::mousePressEvent(MouseButtonPressEvent& event)
{
    if (!m_enabled || event.button() != MouseButton::Left)
        return;
    event.accept();
    std::size_t p = offsetAtX(float(event.position().x));
    std::int64_t now = nowMs();
    // The second press must come within 499 ms and hit the offset where the caret stands: presses
    // at 1000 and 1499 count, at 1000 and 1500 they do not. A double-click moves the caret to the
    // word's end, so a third press inside the word is a plain click again.
    bool doubleClick = m_lastPressMs && now - *m_lastPressMs <= 499 && p == m_caret;
    if (!doubleClick) {
        m_caret = p;
        collapseSelection();
        // Equal bounds mean there is no word to keep, and mouseMoveEvent then selects by
        // characters.
        m_wordStart = m_wordEnd = 0;
    } else {
        std::size_t s = wordStartBefore(p), e = wordEndAfter(p);
        if (s < e) {
            m_selectionAnchor = s;
            m_selectionEnd = m_caret = e;
            m_wordStart = s;
            m_wordEnd = e;
        }
    }
    m_dragging = true;
    m_lastPressMs = now;
    ensureCaretVisible();
    update();
}

void TextField::mouseMoveEvent(MouseMoveEvent& event)
{
    if (!m_dragging || !m_enabled)
        return;
    event.accept();
    std::size_t p = offsetAtX(float(event.position().x));
    if (p == m_caret)
        return;
    if (m_wordStart == m_wordEnd) {
        // The first move of a drag starts the selection at the caret, which the press put under
        // the pointer; later moves shift its end alone.
        if (!hasSelection())
            m_selectionAnchor = m_caret;
        m_selectionEnd = p;
    } else if (p < m_wordStart) {
        // A drag after a double-click always keeps the whole word. With the word at 4 to 7,
        // dragging to 2 selects 2 to 7, to 5 selects 4 to 7, and to 10 selects 4 to 10. The caret
        // follows the pointer, so here it may stand at the anchor or inside the selection.
        m_selectionAnchor = p;
        m_selectionEnd = m_wordEnd;
    } else {
        m_selectionAnchor = m_wordStart;
        m_selectionEnd = std::max(m_wordEnd, p);
    }
    m_caret = p;
    ensureCaretVisible();
    update();
}

void TextField::mouseReleaseEvent(MouseButtonReleaseEvent& event)
{
    if (event.button() != MouseButton::Left)
        return;
    // Done without asking m_enabled, so a field disabled during a drag does not go on dragging
    // once it is enabled again.
    m_dragging = false;
    event.accept();
}

// Ends the drag and keeps what was selected so far.
void TextField::pressAbandonedEvent() { m_dragging = false; }

// True when the chord was used, so that keyPressEvent accepts the event; otherwise the event stays
// unaccepted. Selecting and copying come before the read-only test because they change no text.
bool TextField::handleControlKey(char letter, bool shift)
{
    switch (letter) {
    case 'a':
        selectAll();
        return true;
    case 'c':
        copy();
        return true;
    default:
        break;
    }
    if (m_readOnly)
        return false;
    switch (letter) {
    case 'v':
        paste();
        return true;
    case 'x':
        cut();
        return true;
    case 'z': // Control+Shift+Z redoes, as the Edit menu shows
        if (shift)
            redo();
        else
            undo();
        return true;
    case 'y':
        redo();
        return true;
    default:
        return false;
    }
}

void TextField::keyPressEvent(KeyPressEvent& event)
{
    if (!(hasFocus() || m_caretForced) || !m_enabled)
        return;
    KeyModifier modifiers = event.modifiers();
    bool shift = holds(modifiers, KeyModifier::Shift);
    bool control = holds(modifiers, KeyModifier::Control);
    const std::string& text = event.text();
    // With Control cleared, AltGr text takes the typing path below instead of being tried as a
    // shortcut.
    if (event.key() == Key::Character && control && holds(modifiers, KeyModifier::Alt) && isAltGrText(text))
        control = false;

    switch (event.key()) {
    case Key::Backspace:
    case Key::Delete:
        // Left unaccepted, unlike typed characters, which a read-only field swallows.
        if (m_readOnly)
            return;
        event.accept();
        if (event.key() == Key::Backspace)
            deleteBackward();
        else
            deleteForward();
        return;
    case Key::Left:
        event.accept();
        if (control) // a right-to-left line's next word lies to the left
            moveCaretTo(m_carets.isRightToLeft() ? wordEndAfter(m_caret) : wordStartBefore(m_caret), shift);
        else
            moveCaretBy(-1, shift);
        return;
    case Key::Right:
        event.accept();
        if (control)
            moveCaretTo(m_carets.isRightToLeft() ? wordStartBefore(m_caret) : wordEndAfter(m_caret), shift);
        else
            moveCaretBy(+1, shift);
        return;
    case Key::Home:
        event.accept();
        moveCaretTo(0, shift);
        return;
    case Key::End:
        event.accept();
        moveCaretTo(m_text.size(), shift);
        return;
    case Key::Character:
        if (control) {
            // With Shift the letter may arrive as a capital, so it is lowered before the lookup.
            // The cast matters because std::tolower is undefined for negative values, which a
            // plain char may hold.
            if (text.size() == 1 && handleControlKey(char(std::tolower(static_cast<unsigned char>(text[0]))), shift))
                event.accept();
            return;
        }
        event.accept(); // read-only fields swallow typing
        if (!m_readOnly && !text.empty())
            insertText(text);
        return;
    default:
        return; // Tab, Enter, Escape and the rest bubble to the parent
    }
}

} // namespace glimra::ui
