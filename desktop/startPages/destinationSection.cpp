/*
 * Turns a parent directory and a folder name into the path to create, and reports below the fields
 * on both. Edits of either field, and a new default name from a URL, lead to updatePreview, which
 * shows what destinationPath computes. An edit of the parent also drops the running check and
 * restarts a timer, whose expiry asks about the folder through m_check; the answer ends in the
 * status line. build must run before the fields have any text to give, and until then the
 * accessors return empty strings.
 */
#include "desktop/startPages/destinationSection.h"

#include "common/isolatedName.h"
#include "foundation/ui/fileDialogs.h"
#include "desktop/kit/flexItems.h"
#include "desktop/kit/formBuilders.h"
#include "desktop/kit/inputAdornment.h"
#include "desktop/kit/labels.h"
#include "desktop/kit/palette.h"
#include "desktop/kit/styleMakers.h"
#include "desktop/pathCheck/pathCheckQuestion.h"
#include "desktop/startPages/formFields.h"
#include "glimra/ui/flexLayout.h"
#include "glimra/ui/label.h"
#include "glimra/ui/labelStyle.h"
#include "glimra/ui/textField.h"

#include <cstdlib>

namespace vantor::desktop {

namespace ui = glimra::ui;

std::filesystem::path expandHomePath(const std::string& text)
{
    if (text.empty())
        return {};
    std::filesystem::path path(text);
    if (path.is_absolute())
        return path;
    // With HOME unset or empty, "~/x" comes back unchanged as a relative path.
    const char* home = std::getenv("HOME");
    if (!home || !*home || text.front() != '~')
        return path;
    // The slash after "~" has to go: joining a path with the absolute "/x" would discard the home
    // part. With HOME=/home/a, "~/x" leaves "x" and gives /home/a/x, while "~" leaves nothing and
    // gives /home/a.
    const std::string rest = text.size() > 1 && text[1] == '/' ? text.substr(2) : text.substr(1);
    return rest.empty() ? std::filesystem::path(home) : std::filesystem::path(home) / rest;
}

std::string folderNameFromUrl(const std::string& url)
{
    // For "host:team/app.git/" the trailing slash is trimmed, the cut after the last '/' leaves
    // "app.git", and the result is "app". The trim comes first, as otherwise the last separator
    // would be the trailing slash and the name empty. A bare ".git" is below the five characters
    // asked for and stays whole.
    std::string trimmed = url;
    while (!trimmed.empty() && (trimmed.back() == '/' || std::string_view(" \t\n\v\f\r").find(trimmed.back()) != std::string_view::npos))
        trimmed.pop_back();
    const auto separator = trimmed.find_last_of("/:");
    std::string name = separator == std::string::npos ? trimmed : trimmed.substr(separator + 1);
    if (name.size() >= 5 && name.ends_with(".git"))
        name.resize(name.size() - 4);
    return name;
}

DestinationSection::DestinationSection(vantor::PathCheckExecutor& pathChecks, boost::asio::any_io_executor uiExecutor)
    : m_check(pathChecks, std::move(uiExecutor))
{
    m_timerConnection = m_checkTimer.onExpired().connect([this] {
        // Stopping on expiry gives one check for one pause in typing.
        m_checkTimer.stop();
        checkParentExists();
    });
}

DestinationSection::~DestinationSection() { m_checkTimer.stop(); }

std::unique_ptr<ui::Widget> DestinationSection::build()
{
    auto root = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Stretch, 16);

    auto adornment = std::make_unique<InputAdornment>(std::nullopt, std::optional<std::string>("Browse…"));
    // Taken before the adornment is moved into the layout, since the local pointer is empty
    // afterwards.
    m_parentField = adornment->field;
    m_browseConnection = adornment->suffixClicked.connect([this] { browse(); });
    m_parentConnection = m_parentField->textChanged.connect([this](ui::TextChangedEvent&) { onParentChanged(); });
    layout->addWidget(makeFormField("Parent directory", "path", std::move(adornment), m_status.build()), spacerItem());

    auto name = makeEmptyTextField();
    name->setStyle(makeTextFieldStyle());
    m_nameField = name.get();
    m_nameConnection = m_nameField->textChanged.connect([this](ui::TextChangedEvent&) { updatePreview(); });
    layout->addWidget(makeFormField("Folder name", "slug", std::move(name), buildPreviewRow()), spacerItem());

    root->setLayout(std::move(layout));
    return root;
}

std::unique_ptr<ui::Widget> DestinationSection::buildPreviewRow()
{
    const ui::Font font = uiFont(400, 11);
    auto row = std::make_unique<ui::Widget>();
    auto layout = makeFlexLayout(ui::FlexDirection::Row, ui::AlignItems::Center, 6);
    m_previewLabel = layout->addWidget(makeLabel("", std::make_shared<ui::LabelStyle>(currentPalette()[13], font), font), spacerItem());
    row->setLayout(std::move(layout));
    m_previewRow = row.get();
    return row;
}

// A typed name wins over the one from the URL. With parent "/src", an empty name field and default
// "app", the result is /src/app.
std::filesystem::path DestinationSection::destinationPath() const
{
    const std::string parent = parentText();
    const std::string name = folderNameText();
    if (parent.empty() || (name.empty() && m_defaultName.empty()))
        return {};
    return expandHomePath(parent) / (name.empty() ? m_defaultName : name);
}

void DestinationSection::setNameFromUrl(const std::string& url)
{
    // The name field itself is not written, so a name the user typed survives later URL edits and
    // the default shows only in the preview.
    m_defaultName = folderNameFromUrl(url);
    updatePreview();
}

void DestinationSection::setFolderName(const std::string& name)
{
    if (m_nameField)
        m_nameField->setText(name);
}

void DestinationSection::setFolderNameReadOnly(bool readOnly)
{
    if (m_nameField)
        m_nameField->setReadOnly(readOnly);
}

void DestinationSection::showError(const std::string& text)
{
    m_check.cancel(); // the page's word stands until the next edit
    m_stillChecking.finish();
    m_status.set(StatusLine::Error, text);
}

std::string DestinationSection::parentText() const { return m_parentField ? m_parentField->text() : std::string(); }

std::string DestinationSection::folderNameText() const { return m_nameField ? m_nameField->text() : std::string(); }

void DestinationSection::updatePreview()
{
    if (!m_previewLabel)
        return;
    const std::filesystem::path destination = destinationPath();
    m_previewLabel->setText(destination.empty() ? std::string() : "will create " + destination.string());
    m_previewRow->relayout();
    m_previewLabel->update();
}

void DestinationSection::onParentChanged()
{
    // The old check is cancelled before the status is cleared, so that an answer about the
    // previous text does not fill the line again.
    m_check.cancel();
    m_stillChecking.finish();
    m_status.set(StatusLine::Neutral, "");
    updatePreview();
    // Each edit starts the wait afresh: edits at 0 and 300 ms lead to one check at about 800 ms.
    // An empty parent leaves the timer stopped.
    m_checkTimer.stop();
    if (!parentText().empty())
        m_checkTimer.setExpirationInterval(std::chrono::milliseconds(500));
    // Emitted last, so an error that a listener shows in response is not wiped by the clearing
    // above.
    parentChanged.emit();
}

void DestinationSection::checkParentExists()
{
    if (!m_parentField)
        return;
    const std::string text = parentText();
    if (text.empty()) {
        m_status.set(StatusLine::Neutral, "");
        return;
    }
    const std::filesystem::path path = expandHomePath(text);
    // The path is captured by value so that the message names the folder that was asked about. A
    // missing report means the question itself failed, which is told apart from a folder found
    // absent.
    askAboutPath(m_check, PathQuestion::entry, path, [this, path](const std::expected<PathReport, std::string>& report) {
        m_stillChecking.finish();
        if (!report)
            m_status.set(StatusLine::Error, "✗ cannot check \"" + isolatedName(path.string()) + "\": " + report.error());
        else if (report->targetError == 0 && report->isDirectory)
            m_status.set(StatusLine::Success, "✓ exists");
        else
            m_status.set(StatusLine::Error, "✗ \"" + isolatedName(path.string()) + "\" does not exist");
    });
    m_stillChecking.start();
}

void DestinationSection::browse()
{
    if (!m_parentField)
        return;
    vantor::FileDialogOptions options;
    options.title = "Select parent directory";
    // An empty result leaves the field as it was. A picked folder goes in through setText and so
    // takes the same route as a typed one, with its delayed check.
    const auto folders = vantor::pickFolderDialog(m_parentField->window(), options);
    if (!folders.empty())
        m_parentField->setText(folders.front().string());
}

} // namespace vantor::desktop
