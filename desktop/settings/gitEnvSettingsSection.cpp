/*
 * Builds the settings cards about git from the store and hands each to the page through the
 * callbacks it is given. A build makes the cards in order, then has the file checks ask about the
 * paths those cards read; a changed answer comes back through notifyChanged, which asks the page
 * for a new build. Writes go through save, which ties their failure message to the host's window.
 */
#include "desktop/settings/gitEnvSettingsSection.h"

#include "foundation/settingsStore.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/settingsWrite.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/settings/gitEnvironmentTasks.h"
#include "glimra/ui/card.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/font.h"
#include "glimra/ui/label.h"

namespace vantor::desktop {

using namespace glimra::ui;

// The file checks are built from the member executors, since the parameters have been moved from
// by then; this relies on both members being declared before m_fileChecks.
GitEnvSettingsSection::GitEnvSettingsSection(vantor::SettingsStore* store, boost::asio::any_io_executor workerExecutor,
    boost::asio::any_io_executor uiExecutor, const std::filesystem::path& assetsDir)
    : m_store(store)
    , m_workerExecutor(std::move(workerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
    , m_assetsDir(assetsDir)
    , m_fileChecks(m_workerExecutor, m_uiExecutor)
{
    // A bare this is enough here: the checks are a member, and their pending answers are dropped
    // once they are destroyed with the section.
    m_fileChecks.setOnChanged([this] { notifyChanged(); });
}

GitEnvSettingsSection::~GitEnvSettingsSection() = default;

void GitEnvSettingsSection::setOnChanged(std::function<void()> callback) { m_onChanged = std::move(callback); }

void GitEnvSettingsSection::notifyChanged()
{
    if (m_onChanged)
        m_onChanged();
}

bool GitEnvSettingsSection::save(const std::string& what, const std::function<void()>& write)
{
    return saveSettings(host ? host->window() : nullptr, m_assetsDir, what, write);
}

void GitEnvSettingsSection::build(const AddSettingsItem& addItem, const AddSettingsSpacing& addSpacing,
    const Palette& palette)
{
    auto add = [&](SettingsItem item) {
        addItem(std::move(item.first), item.second);
        addSpacing(16);
    };
    add(buildSummary(palette));
    add(buildGitInstallationCard(palette));
    add(buildIdentityCard(palette));
    add(buildSshKeysCard(palette));
    add(buildGlobalGitConfigCard(palette));
    // Has to follow the last card: askAgain forgets paths not read since its previous call, so
    // asking earlier would drop those of the cards still to come.
    m_fileChecks.askAgain(); // about the files this build showed
}

SettingsItem GitEnvSettingsSection::buildSummary(const Palette& p)
{
    // Two lines of description: one would run past the column.
    auto texts = makeFlexLayout(FlexDirection::Column, AlignItems::Stretch, 4);
    texts->addWidget(makeStyledLabel("Git environment", p[11], uiFont(700, 17)), fixedBasisItem(22));
    texts->addWidget(makeStyledLabel("Detected git tooling, credentials and conventions on this machine.", p[13],
                         uiFont(400, 12)),
        fixedBasisItem(16));
    texts->addWidget(makeStyledLabel("Vantor re-uses these \u2014 change anything here to override the system-wide "
                                     "default.",
                         p[13], uiFont(400, 12)),
        fixedBasisItem(16));
    return { widgetWithLayout(std::move(texts)), 68 };
}

SettingsItem GitEnvSettingsSection::buildIdentityCard(const Palette& palette)
{
    const std::string identity = "Your git identity";
    // Both values are read in one call, so a failure in either replaces the identity row with a
    // single not-read row. A count that is not stored shows as "0".
    const auto read = readSettings(identity, [this] {
        return std::pair { m_store->gitConfig(), m_store->probeMetadata("identity_overrides_count").value_or("0") };
    });
    std::vector<SettingsItem> rows;
    if (read) {
        const auto& [config, count] = *read;
        auto valueOf = [&config](const std::string& key) {
            // A key missing from the stored configuration gives an empty text, so the card is
            // still built without user.email.
            auto found = config.find(key);
            return found == config.end() ? std::string() : found->second;
        };
        rows.emplace_back(makeGitIdentityCard(valueOf("user.name"), valueOf("user.email"), count, palette), 78);
    } else {
        rows.push_back(buildNotReadRow(identity, read.error()));
    }
    return buildCard("AUTHOR IDENTITY", "used on every commit you make", "$ git config --global user.*",
        std::move(rows), palette);
}

} // namespace vantor::desktop
