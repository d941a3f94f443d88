/*
 * Shows the registry's commands by category with their shortcuts and lets the user record, clear
 * or reset them. A click on a shortcut stores the command's id as the one being recorded; the
 * window's key filter then turns the next key press into a chord, and applyBinding cancels,
 * refuses or stores it. Rows are rebuilt from the key map and from two pieces of shared state, the
 * recorded id and the conflict messages, so handlers change these first and then announce the
 * change. Announcements are posted to the UI executor, and handlers that may outlive the section
 * are guarded by m_alive.
 */
#include "desktop/settings/keyBindingsSettingsSection.h"

#include "common/ifAlive.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/mainWindow/commandRegistry.h"
#include "desktop/mainWindow/keyMapManager.h"
#include "desktop/mainWindow/shortcutText.h"
#include "desktop/settings/shortcutCaptureControl.h"
#include "glimra/ui/button.h"
#include "glimra/ui/card.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/kbdStyle.h"
#include "glimra/ui/label.h"
#include "glimra/ui/pushButton.h"
#include "glimra/ui/window.h"

#include <boost/asio/post.hpp>

#include <cctype>

namespace vantor::desktop {

using namespace glimra::ui;

namespace {

std::shared_ptr<KbdStyle> makeKeycapStyle(const Palette& p)
{
    // Four pixels above and below the letters: the keycaps read as keys next to the 12.5 px titles.
    return std::make_shared<KbdStyle>(p[3], p[12], p[9], p[9], 4.0f, uiFont(500, 10.5f), 6, 4, 1.0f);
}

std::string upperCased(std::string text)
{
    // The cast is needed because std::toupper is undefined for negative values, which a plain char
    // can hold for bytes outside ASCII.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Relies on the order of the Key enumeration: the values from Shift to NumLock must be exactly the
// keys that cannot complete a chord.
bool isModifierKey(Key key) { return key >= Key::Shift && key <= Key::NumLock; }

} // namespace

// Splits a chord into one text per keycap, modifiers first in a fixed order whatever order they
// were pressed in. Control, Shift and the character "p" give "Ctrl", "Shift", "P"; an unset chord
// gives no keycaps.
std::vector<std::string> shortcutKeycaps(const Shortcut& chord)
{
    if (!chord.isSet())
        return {};
    std::vector<std::string> keys;
    const std::pair<KeyModifier, const char*> modifiers[] = {
        { KeyModifier::Control, "Ctrl" }, { KeyModifier::Alt, "Alt" }, { KeyModifier::Shift, "Shift" },
        { KeyModifier::Meta, "Meta" } };
    for (const auto& [bit, name] : modifiers) {
        if (hasFlag(chord.modifiers, bit))
            keys.emplace_back(name);
    }
    // The modifiers are taken off a copy so that toString names the key alone; they have their own
    // keycaps already.
    Shortcut bare = chord;
    bare.modifiers = KeyModifier::None;
    std::string key = bare.toString();
    // A single letter is shown in upper case, as on a keyboard, while longer key names keep their
    // spelling.
    if (!key.empty())
        keys.push_back(key.size() == 1 ? upperCased(key) : key);
    return keys;
}

KeyBindingsSettingsSection::KeyBindingsSettingsSection(const CommandRegistry* registry, KeyMapManager* keyMap,
    boost::asio::any_io_executor uiExecutor)
    : m_registry(registry)
    , m_keyMap(keyMap)
    , m_uiExecutor(std::move(uiExecutor))
{
    // Changes made elsewhere reach the page through this signal too. Without a key map the section
    // still builds, with its commands shown as unbound.
    if (m_keyMap)
        m_keyMapConnection = m_keyMap->changed.connect(vantor::ifAlive(m_alive, [this] { notifyChanged(); }));
}

// The token is released before any member is destroyed, so a guarded handler cannot find the
// section half torn down.
KeyBindingsSettingsSection::~KeyBindingsSettingsSection() { m_alive.reset(); }

void KeyBindingsSettingsSection::setOnChanged(std::function<void()> callback) { m_onChanged = std::move(callback); }

// The callback is posted and not called directly, so a click handler finishes before a rebuild can
// replace the button it belongs to. The posted task holds its own copy of the callback.
void KeyBindingsSettingsSection::notifyChanged()
{
    if (m_onChanged)
        boost::asio::post(m_uiExecutor, vantor::ifAlive(m_alive, [callback = m_onChanged] { callback(); }));
}

void KeyBindingsSettingsSection::build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing,
    const Palette& palette)
{
    auto header = buildHeader(palette);
    addItem(std::move(header.first), header.second);
    addSpacing(16);
    if (m_keyMap) {
        // A load that failed earlier is tried again on each build, before the failure is queried
        // and before the rows ask for their shortcuts, so the page shows the result of the latest
        // attempt.
        m_keyMap->loadAgainIfUnread();
        if (const auto& failure = m_keyMap->loadFailure()) {
            auto notRead = buildNotReadRow("The stored key bindings", *failure);
            addItem(std::move(notRead.first), notRead.second);
            addSpacing(16);
        }
    }
    // Without a registry there are no commands to list, so the page ends after the heading and a
    // possible load failure.
    if (!m_registry)
        return;
    for (const auto& [category, commands] : m_registry->commandsByCategory()) {
        auto card = buildCategoryCard(category, commands, palette);
        addItem(std::move(card.first), card.second);
        addSpacing(16);
    }
}

SettingsItem KeyBindingsSettingsSection::buildHeader(const Palette& palette)
{
    auto reset = makeButton("Reset to defaults", SecondaryButton, 0);
    reset->clicked.connect(vantor::ifAlive(m_alive, [this](ButtonClickEvent&) {
        if (!m_keyMap)
            return;
        // Recording and messages are cleared before the reset, because the key map's change signal
        // leads to a rebuild that reads both. An old conflict message could name a binding the
        // reset removes.
        m_recordingCommandId.clear();
        m_conflictMessages.clear();
        m_keyMap->resetToPreset("Default");
    }));
    return buildSectionHeading("Key bindings",
        "Click a shortcut to record a new chord. Menus and context menus update automatically.", std::move(reset),
        palette);
}

SettingsItem KeyBindingsSettingsSection::buildCategoryCard(const std::string& category,
    const std::vector<Command*>& commands, const Palette& palette)
{
    std::vector<SettingsItem> rows;
    for (const Command* command : commands)
        rows.emplace_back(buildCommandRow(*command, palette), 36);
    // The rows sit 4 apart, not the 8 of the other cards.
    auto card = std::make_unique<Card>(makeSectionCardStyle(palette));
    auto column = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 0);
    column->addWidget(makeCardHeader(upperCased(category), "", ""),
        { .grow = 0, .shrink = 0, .basis = 18, .alignSelf = AlignSelf::Stretch });
    column->addWidget(std::make_unique<Widget>(), fixedBasisItem(12));
    // The card reports its own height: 62 for everything but the rows, 36 for each row and 4
    // between two rows. Three rows give 62 + 108 + 8 = 178.
    int height = 62;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            column->addWidget(std::make_unique<Widget>(), fixedBasisItem(4));
            height += 4;
        }
        height += 36;
        column->addWidget(std::move(rows[i].first),
            { .grow = 0, .shrink = 0, .basis = 36, .alignSelf = AlignSelf::Stretch });
    }
    card->setContent(widgetWithLayout(std::move(column)));
    return { std::move(card), height };
}

// Builds one row from the current state: the title, a message if the last recording was refused,
// the shortcut, and "Clear" when something is bound.
std::unique_ptr<Widget> KeyBindingsSettingsSection::buildCommandRow(const Command& command, const Palette& p)
{
    const Shortcut chord = m_keyMap ? m_keyMap->shortcutFor(command.id) : Shortcut {};
    const bool recording = m_recordingCommandId == command.id;

    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 2, JustifyContent::Center);
    texts->addWidget(makeStyledLabel(command.title, p[11], uiFont(500, 12.5f)), fixedBasisItem(18));
    if (auto message = m_conflictMessages.find(command.id); message != m_conflictMessages.end())
        texts->addWidget(makeStyledLabel(message->second, p[17], uiFont(400, 11)), fixedBasisItem(14));

    auto row = makeFlexLayout(FlexDirection::Row, AlignItems::Center, 12);
    row->addWidget(widgetWithLayout(std::move(texts)), { .grow = 1, .shrink = 1, .alignSelf = AlignSelf::Stretch });
    // The control only starts the recording. The keys themselves arrive through the window's key
    // filter, so it does not need the focus to receive them.
    row->addWidget(std::make_unique<ShortcutCaptureControl>(shortcutKeycaps(chord), recording, makeKeycapStyle(p), p,
                       vantor::ifAlive(m_alive, [this, id = command.id] { startRecording(id); })),
        fixedItem());
    if (chord.isSet()) {
        auto clear = makeButton("Clear", GhostButton, 0);
        // The id is copied into the handler, which runs long after this build and must not depend
        // on the command reference.
        clear->clicked.connect(vantor::ifAlive(m_alive, [this, id = command.id](ButtonClickEvent&) {
            if (!m_keyMap)
                return;
            // Clearing one command also ends a recording in progress on another row, so the next
            // key press is not taken as a chord.
            m_recordingCommandId.clear();
            m_conflictMessages.erase(id);
            m_keyMap->clearBinding(id);
        }));
        row->addWidget(std::move(clear), fixedItem());
    }
    return widgetWithLayout(std::move(row));
}

// Makes this the one command being recorded; a recording begun on another row is dropped by
// overwriting its id. An earlier refusal for the command is removed, as a new attempt begins.
void KeyBindingsSettingsSection::startRecording(const std::string& commandId)
{
    ensureCaptureHandler();
    m_recordingCommandId = commandId;
    m_conflictMessages.erase(commandId);
    notifyChanged();
}

void KeyBindingsSettingsSection::endRecording()
{
    // Does nothing when no recording runs, which spares a needless rebuild.
    if (std::exchange(m_recordingCommandId, std::string()).empty())
        return;
    notifyChanged();
}

void KeyBindingsSettingsSection::ensureCaptureHandler()
{
    // The section may not be in a window yet. The flag then stays unset, and the next
    // startRecording tries again.
    if (m_captureHandlerInstalled || !host || !host->window())
        return;
    host->window()->keyFilter = [this, alive = std::weak_ptr<bool>(m_alive)](Key key, KeyModifier modifiers,
                                    const std::string& text) {
        // The filter belongs to the window and can outlive the section, so the token is tested
        // before any member is read. Outside a recording it answers false.
        if (alive.expired() || m_recordingCommandId.empty())
            return false;
        // Other flags that come with a key press are masked out, so they cannot make an otherwise
        // equal chord differ from a stored one.
        const KeyModifier chordModifiers = modifiers
            & (KeyModifier::Shift | KeyModifier::Control | KeyModifier::Alt | KeyModifier::Meta);
        // The text identifies the key only for Key::Character; for the others the key value is
        // enough and the text is left empty.
        return applyBinding(Shortcut { key, chordModifiers, key == Key::Character ? text : std::string() });
    };
    m_captureHandlerInstalled = true;
}

// Handles a key pressed during a recording and answers true on each path. Past the test for a lone
// modifier the recording is over, whatever the outcome: a refused chord leaves a message on the
// row, and another try needs a new click.
bool KeyBindingsSettingsSection::applyBinding(const Shortcut& chord)
{
    if (chord.key == Key::None || isModifierKey(chord.key))
        return true; // a modifier alone: keep listening for the rest of the chord
    // The id is taken out and the recording ended in one step, so each return below leaves the
    // section idle.
    const std::string id = std::exchange(m_recordingCommandId, std::string());
    // Escape alone cancels and keeps the old binding, while Ctrl+Escape goes on as an ordinary
    // chord.
    if ((chord.key == Key::Escape && chord.modifiers == KeyModifier::None) || !m_keyMap) {
        notifyChanged();
        return true;
    }
    // Insert, media keys and F13 on have no stored name: written, they would unbind the command.
    if (!parseShortcutText(formatShortcutText(chord))) {
        m_conflictMessages[id] = "This key cannot be kept as a shortcut. Choose another.";
        notifyChanged();
        return true;
    }
    // The command's own id is excluded, so recording the chord it already has is not a conflict.
    if (auto other = findConflictingCommand(m_keyMap->effectiveKeymap().bindings, chord, id)) {
        const Command* command = m_registry ? m_registry->find(*other) : nullptr;
        // A binding can belong to a command the registry does not know; the message then shows its
        // id.
        const std::string title = command ? command->title : *other;
        m_conflictMessages[id] = chord.toString() + " is already bound to \u201C" + title
            + "\u201D. Choose another or clear that binding first.";
        notifyChanged();
        return true;
    }
    m_conflictMessages.erase(id);
    // There is no notifyChanged on this path: the page relies on the key map's change signal,
    // connected in the constructor.
    m_keyMap->setBinding(id, chord);
    return true;
}

// Compares chords by their stored text and not by their fields, so two chords that would be
// written alike count as the same. The map has no fixed order, so with several conflicts any one
// of them may be returned.
std::optional<std::string> KeyBindingsSettingsSection::findConflictingCommand(
    const std::unordered_map<std::string, std::vector<Shortcut>>& bindings, const Shortcut& chord,
    const std::string& excludedId)
{
    const std::string target = formatShortcutText(chord);
    // An empty text means that the chord has no stored form; compared further, it would match any
    // other chord without one.
    if (target.empty())
        return std::nullopt;
    for (const auto& [id, chords] : bindings) {
        if (id == excludedId)
            continue;
        for (const Shortcut& bound : chords) {
            if (formatShortcutText(bound) == target)
                return id;
        }
    }
    return std::nullopt;
}

} // namespace vantor::desktop
