#include "tests/support/history/historyTestSupport.h"

#include "desktop/history/commitIdText.h"

namespace vantor::testing {

std::vector<std::string> storeIds(const vantor::desktop::CommitStore& store)
{
    std::vector<std::string> ids;
    ids.reserve(store.size());
    for (std::size_t row = 0; row < store.size(); ++row)
        ids.push_back(vantor::desktop::commitIdText(store.recordAt(row).id));
    return ids;
}

} // namespace vantor::testing
