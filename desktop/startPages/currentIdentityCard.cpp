/*
 * Holds one card widget as a child and replaces it when the identity to show changes. The read
 * that refresh starts runs on the worker executor, and its completion handler is bound to the UI
 * executor. There an answer must pass the alive guard and the generation check before show
 * compares it with the current identity and swaps the child.
 */
#include "desktop/startPages/currentIdentityCard.h"

#include "common/ifAlive.h"
#include "desktop/kit/cardBuilders.h"
#include "desktop/kit/palette.h"
#include "glimra/ui/card.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>

#include <exception>

namespace vantor::desktop {

CurrentIdentityCard::CurrentIdentityCard(GitIdentity shown, boost::asio::any_io_executor workerExecutor,
    boost::asio::any_io_executor uiExecutor)
    : m_workerExecutor(std::move(workerExecutor))
    , m_uiExecutor(std::move(uiExecutor))
{
    show(std::move(shown));
}

CurrentIdentityCard::~CurrentIdentityCard() = default;

void CurrentIdentityCard::refresh(const std::filesystem::path& git)
{
    if (git.empty())
        return;
    // After two quick calls the generations are 1 and 2; answer 1 then finds 2 in the member and
    // leaves without clearing m_reading, because answer 2 is still awaited.
    const std::uint64_t generation = ++m_readGeneration;
    m_reading = true;
    boost::asio::co_spawn(m_workerExecutor, readGlobalGitIdentity(git),
        boost::asio::bind_executor(m_uiExecutor,
            vantor::ifAlive(m_alive, [this, generation](std::exception_ptr error, GitIdentity identity) {
                if (generation != m_readGeneration)
                    return;
                m_reading = false;
                // A read cancelled or failed on its way tells nothing: the card keeps what it shows.
                if (!error)
                    show(std::move(identity));
            })));
}

void CurrentIdentityCard::show(GitIdentity identity)
{
    // Testing m_card lets the constructor's call build a card even for an empty identity, which
    // equals the default m_shown.
    if (m_card && identity == m_shown)
        return;
    m_shown = std::move(identity);
    if (m_card)
        removeChild(m_card);
    m_card = addChild(makeGitIdentityCard(m_shown.name, m_shown.email, "", currentPalette()));
    m_card->setGeometry(localRect());
    update();
}

void CurrentIdentityCard::sizeChangedEvent(glimra::ui::SizeChangedEvent& event)
{
    Widget::sizeChangedEvent(event);
    if (m_card)
        m_card->setGeometry(localRect());
}

} // namespace vantor::desktop
