#include "common/uiExecutionContext.h"

namespace vantor {

UiExecutionContext::UiExecutionContext(PostFunction post)
    : m_post(std::move(post))
{
}

UiExecutionContext::~UiExecutionContext()
{
    // Release the post function (and whatever it captured) before the services go.
    m_post = nullptr;
    shutdown();
}

} // namespace vantor
