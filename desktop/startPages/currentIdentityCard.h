#pragma once

// CurrentIdentityCard: the author identity card of the clone and
// new-repository pages, kept to the identity git uses. The pages are built
// once, and the global configuration changes behind them: the first-run scan
// finds an identity after they exist, the settings page or another program
// writes one. So each time its page is shown, refresh asks git on a worker
// and the card shows the answer when it comes; until then it shows what it
// was built with. UI thread only.

#include "desktop/repoPages/gitIdentity.h"
#include "glimra/ui/widget.h"

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace vantor::desktop {

class CurrentIdentityCard : public glimra::ui::Widget {
public:
    CurrentIdentityCard(GitIdentity shown, boost::asio::any_io_executor workerExecutor,
        boost::asio::any_io_executor uiExecutor);
    ~CurrentIdentityCard() override;

    /**
     * Asks `git` for the global identity and shows it when it comes. An answer
     * to an earlier call that comes after a later one is dropped; a card gone
     * by then drops it too. An empty path asks nothing.
     */
    void refresh(const std::filesystem::path& git);

    /** The identity the card shows. */
    const GitIdentity& identity() const { return m_shown; }
    /** Whether the answer to the last refresh is still awaited. */
    bool isReading() const { return m_reading; }

protected:
    void sizeChangedEvent(glimra::ui::SizeChangedEvent& event) override;

private:
    void show(GitIdentity identity);

    boost::asio::any_io_executor m_workerExecutor;
    boost::asio::any_io_executor m_uiExecutor;
    GitIdentity m_shown;
    glimra::ui::Widget* m_card = nullptr;
    std::uint64_t m_readGeneration = 0;
    bool m_reading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantor::desktop
