#include "vantrel_ui/bridge/startup/dialogs.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/platform/dialog_folders.hpp"
#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_common/log.hpp>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <cctype>
#include <map>
#include <memory>
#include <system_error>

namespace vantrel_ui::startup {

namespace {
constexpr std::string_view kTarget = "vantrel_ui";
}

const std::vector<FileFilter>& media_filters() {
  static const std::vector<FileFilter> filters{
      {"Media", {"mp4", "mov", "mkv", "webm", "m4v", "mp3", "wav", "m4a", "aac", "flac", "ogg", "png", "jpg", "jpeg",
                 "webp"}},
      {"Video", {"mp4", "mov", "mkv", "webm", "m4v"}},
      {"Audio", {"mp3", "wav", "m4a", "aac", "flac", "ogg"}},
      {"Images", {"png", "jpg", "jpeg", "webp"}},
  };
  return filters;
}

const FileFilter& project_filter() {
  static const FileFilter filter{"Vantrel project", {"vantrel"}};
  return filter;
}

namespace {

bool ends_with_any_case(const std::string& name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = name[name.size() - tail.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) return false;
  }
  return true;
}

// A name that means "the file at `chosen`" only once `extension` is added:
// every dot the user typed is part of the name ("Trip v1.2", "Mr. Smith").
fs::path with_extension(const fs::path& chosen, std::string_view extension, bool normalise_case,
                        std::string_view fallback_stem) {
  std::string name = chosen.has_filename() ? chosen.filename().native() : std::string();
  if (ends_with_any_case(name, extension)) {
    if (name.size() > extension.size()) {
      if (!normalise_case) return chosen;
      return chosen.parent_path() / (name.substr(0, name.size() - extension.size()) + std::string(extension));
    }
    name.clear();
  }
  if (name.empty()) name = fallback_stem;
  return chosen.parent_path() / (name + std::string(extension));
}

// Whether `final_path`, which the program chose rather than the user, would
// replace a file the dialog never asked about.
bool replaces_unconfirmed(const fs::path& chosen, const fs::path& final_path) {
  std::error_code ec;
  return final_path != chosen && fs::exists(fs::symlink_status(final_path, ec));
}

MessageSpec replace_question(const fs::path& target) {
  const std::string folder = target.has_parent_path() ? platform::display_text(target.parent_path()) : ".";
  return {Level::Warning, "Replace existing file?",
          "\xE2\x80\x9C" + platform::display_text(target.filename()) + "\xE2\x80\x9D already exists in \xE2\x80\x9C" +
              folder + "\xE2\x80\x9D. Replacing it overwrites what it holds.",
          {"Replace", "Cancel"},
          Dismiss::LastButton};
}

}  // namespace

fs::path with_project_extension(const fs::path& chosen) { return with_extension(chosen, ".vantrel", true, "Untitled"); }

fs::path with_export_extension(const fs::path& chosen) { return with_extension(chosen, ".mp4", false, "untitled"); }

void choose_project_file(Dialogs& dialogs, std::function<void(const std::optional<fs::path>&)> answered) {
  dialogs.file({FileDialogSpec::Kind::OpenFile, {project_filter()}, std::nullopt, std::nullopt},
               [answered = std::move(answered)](std::optional<fs::path> file) {
                 if (answered) answered(file);
               });
}

void save_project_dialog(Dialogs& dialogs, EditorCommands& editor, const std::string& project_name,
                         std::function<void(bool)> after) {
  const std::string base = project_name.empty() ? "Untitled" : project_name;
  dialogs.file({FileDialogSpec::Kind::SaveFile, {project_filter()}, std::nullopt, base + ".vantrel"},
               [&dialogs, &editor, after = std::move(after)](std::optional<fs::path> chosen) {
                 if (!chosen) {
                   if (after) after(false);
                   return;
                 }
                 const fs::path target = with_project_extension(*chosen);
                 // The dialog asked about the name it was given; a file under
                 // the name the extension makes is asked about here.
                 if (!replaces_unconfirmed(*chosen, target)) {
                   editor.save(target);
                   if (after) after(true);
                   return;
                 }
                 dialogs.message(replace_question(target), [&editor, target, after](std::optional<int> answer) {
                   const bool replace = answer == 0;
                   if (replace) editor.save(target);
                   if (after) after(replace);
                 });
               });
}

void import_media_dialog(Dialogs& dialogs, EditorCommands& editor) {
  // One import per file: a file that fails leaves the others to import.
  dialogs.several_files({FileDialogSpec::Kind::OpenFile, media_filters(), std::nullopt, std::nullopt},
                [&editor](std::optional<std::vector<fs::path>> chosen) {
                  if (!chosen) return;
                  for (const fs::path& file : *chosen) editor.import_media(file);
                });
}

void export_path_dialog(Dialogs& dialogs, const std::string& destination, WeakHandle<ExportState> export_state) {
  const fs::path current(destination);
  FileDialogSpec spec{FileDialogSpec::Kind::SaveFile, {{"MP4 video", {"mp4"}}}, std::nullopt, std::nullopt};
  std::error_code ec;
  if (current.has_parent_path() && fs::is_directory(current.parent_path(), ec)) spec.start_folder = current.parent_path();
  spec.file_name = current.has_filename() ? platform::display_text(current.filename()) : std::string("untitled.mp4");
  dialogs.file(spec, [export_state](std::optional<fs::path> chosen) {
    if (!chosen) return;
    // The export writes MP4 whatever the name: the name says so too. A file
    // the added extension names is asked about when the export starts.
    if (ExportState* state = export_state.upgrade()) {
      state->set_destination(QString::fromStdString(platform::display_text(with_export_extension(*chosen))));
    }
  });
}

void relink_media_dialog(Dialogs& dialogs, EditorCommands& editor, const std::string& media_id) {
  dialogs.file({FileDialogSpec::Kind::OpenFile, media_filters(), std::nullopt, std::nullopt},
               [&editor, media_id](std::optional<fs::path> chosen) {
                 if (chosen) editor.relink(media_id, *chosen);
               });
}

void relink_folder_dialog(Dialogs& dialogs, EditorCommands& editor) {
  dialogs.file({FileDialogSpec::Kind::PickFolder, {}, std::nullopt, std::nullopt},
               [&editor](std::optional<fs::path> chosen) {
                 if (chosen) editor.relink_folder(*chosen);
               });
}

std::string dialog_kind(const FileDialogSpec& spec) {
  std::string kind = spec.kind == FileDialogSpec::Kind::OpenFile   ? "open"
                     : spec.kind == FileDialogSpec::Kind::SaveFile ? "save"
                                                                   : "folder";
  for (const auto& f : spec.filters) kind += "|" + f.name;
  return kind;
}

namespace {

QString filter_text(const FileFilter& f) {
  QStringList globs;
  for (const auto& e : f.extensions) globs << QStringLiteral("*.") + QString::fromStdString(e);
  return QString::fromStdString(f.name) + QStringLiteral(" (") + globs.join(' ') + QStringLiteral(")");
}

// A message box that, when told to, takes Escape and its window's close as
// no answer: the toolkit's own box ignores both when no button rejects.
class MessageBox final : public QMessageBox {
 public:
  MessageBox(Icon icon, const QString& title, const QString& text, Dismiss dismiss)
      : QMessageBox(icon, title, text), dismiss_(dismiss) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (dismiss_ == Dismiss::NoAnswer && event->matches(QKeySequence::Cancel)) {
      reject();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (dismiss_ == Dismiss::NoAnswer) {
      QDialog::closeEvent(event);
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  Dismiss dismiss_;
};

// The open dialogs, by their asks, oldest first; shared with the open
// dialogs, which may be answered after the object that opened them is gone.
using OpenDialogs = std::map<Dialogs::Ask, QPointer<QDialog>>;

// A box shown aside becomes one that takes all input and the keys, as every
// other box is from the start. The toolkit reads a window's modality only as
// it shows it: the box is shown again.
void take_keys_of(OpenDialogs& open, Dialogs::Ask ask) {
  const auto it = open.find(ask);
  if (it == open.end() || !it->second) return;
  QDialog* box = it->second.data();
  // Only a box shown aside is marked so; file dialogs block as they opened.
  if (!box->isVisible() || !box->testAttribute(Qt::WA_ShowWithoutActivating)) return;
  box->hide();
  box->setAttribute(Qt::WA_ShowWithoutActivating, false);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  box->raise();
  box->activateWindow();
}

// Calls `claim` once a press on the box it watches (or one of its buttons)
// is over, and the box is still open.
class ClaimOnClick final : public QObject {
 public:
  ClaimOnClick(QObject* parent, std::function<void()> claim) : QObject(parent), claim_(std::move(claim)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      QTimer::singleShot(0, this, [this] { claim_(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> claim_;
};

fs::path to_path(const QString& local) { return fs::path(QFile::encodeName(local).toStdString()); }
QString to_local(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

class QtDialogs final : public Dialogs {
 public:
  Ask file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) override {
    return open_file_dialog(spec, false, [done = std::move(done)](std::optional<std::vector<fs::path>> chosen) {
      done(chosen ? std::optional<fs::path>(chosen->front()) : std::nullopt);
    });
  }

  Ask several_files(const FileDialogSpec& spec, std::function<void(std::optional<std::vector<fs::path>>)> done) override {
    return open_file_dialog(spec, true, std::move(done));
  }

  Ask message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) override {
    auto* box = new MessageBox(spec.level == Level::Warning ? QMessageBox::Warning : QMessageBox::Information,
                               QString::fromStdString(spec.title), QString::fromStdString(spec.text), spec.dismiss);
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::vector<QAbstractButton*> buttons;
    // The toolkit's box gives Escape and its window's close to its one
    // rejecting button; without one, the box answers them with no button.
    const bool last_rejects = spec.dismiss == Dismiss::LastButton;
    for (std::size_t i = 0; i < spec.buttons.size(); ++i) {
      const auto role = i == 0                                          ? QMessageBox::AcceptRole
                        : (i + 1 == spec.buttons.size() && last_rejects) ? QMessageBox::RejectRole
                                                                         : QMessageBox::DestructiveRole;
      buttons.push_back(box->addButton(QString::fromStdString(spec.buttons[i]), role));
    }
    auto shared = std::make_shared<std::function<void(std::optional<int>)>>(std::move(done));
    const Ask ask = opened(box);
    QObject::connect(box, &QMessageBox::finished, box, [box, shared, buttons, open = open_, ask](int) {
      open->erase(ask);
      QAbstractButton* clicked = box->clickedButton();
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) {
          (*shared)(static_cast<int>(i));
          return;
        }
      }
      (*shared)(std::nullopt);
    });
    if (spec.aside) {
      // Seen at once, while the keys stay in the box the user types in and
      // the window behind takes them: a click on the box makes it the box
      // that holds them, once the click is over (the button it lands on may
      // already have answered it).
      box->setAttribute(Qt::WA_ShowWithoutActivating);
      box->setWindowModality(Qt::NonModal);
      auto* claim = new ClaimOnClick(box, [open = open_, ask] { take_keys_of(*open, ask); });
      box->installEventFilter(claim);
      for (QAbstractButton* b : buttons) b->installEventFilter(claim);
      box->show();
      return ask;
    }
    // The box takes all input until it is answered: what the window would do
    // behind it meanwhile, the answer may undo (a restore replaces the open
    // project). Without a parent the box's own modality (open()) blocks nothing.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return ask;
  }

  void take_keys(Ask ask) override { take_keys_of(*open_, ask); }

  void close(Ask ask) override {
    const auto it = open_->find(ask);
    if (it == open_->end()) return;
    QDialog* dialog = it->second.data();
    if (!dialog) return;
    // A question the file dialog asks of its own (whether to replace the file
    // chosen, that a typed name is not there) runs its own event loop inside
    // the dialog's accept, a box on that call's stack: the dialog closed and
    // deleted from within that loop takes the box with it while it still
    // runs. The question goes first, unanswered; the dialog once its loop
    // has returned.
    bool asking = false;
    for (QDialog* question : dialog->findChildren<QDialog*>()) {
      if (!question->isVisible()) continue;
      question->reject();
      asking = true;
    }
    // reject() answers with no file and no clicked button: nothing.
    if (!asking) {
      dialog->reject();
      return;
    }
    QMetaObject::invokeMethod(dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
  }

  void raise() override {
    // A copy: a dialog may go while the others are raised.
    const OpenDialogs open = *open_;
    for (const auto& [ask, dialog] : open) {
      if (!dialog || !dialog->isVisible()) continue;
      take_keys_of(*open_, ask);
      dialog->raise();
      dialog->activateWindow();
    }
  }

  void close_message(const std::string& title) override {
    const QString wanted = QString::fromStdString(title);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // reject() leaves no clicked button: the box answers with none.
      if (box && box->isVisible() && box->windowTitle() == wanted) box->reject();
    }
  }

  void reveal(const fs::path& path) override {
    const QString local = to_local(path);
    // The file manager's own interface selects the file; without one, open
    // the folder. The program is started directly with the path as one
    // argument: no shell ever reads it.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(local).toString()} << QString();
    if (QDBusConnection::sessionBus().isConnected() &&
        QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage) {
      return;
    }
    std::error_code ec;
    const fs::path folder = fs::is_directory(path, ec) ? path : path.parent_path();
    if (!QProcess::startDetached(QStringLiteral("xdg-open"),
                                 {to_local(folder)})) {
      VLOG_ERROR(kTarget, "failed to reveal export in file browser: xdg-open could not be started");
    }
  }

 private:
  Ask open_file_dialog(const FileDialogSpec& spec, bool several,
                       std::function<void(std::optional<std::vector<fs::path>>)> done) {
    auto* dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QStringList filters;
    for (const auto& f : spec.filters) filters << filter_text(f);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    switch (spec.kind) {
      case FileDialogSpec::Kind::OpenFile:
        dialog->setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        break;
      case FileDialogSpec::Kind::SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
      case FileDialogSpec::Kind::PickFolder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
        break;
    }
    // Without a folder of its own the dialog opens where the user last was in
    // this kind of dialog, else in the documents folder: the toolkit's dialog
    // would open in the working folder of the process.
    const std::string kind = dialog_kind(spec);
    dialog->setDirectory(to_local(spec.start_folder ? *spec.start_folder : folders_->start_for(kind)));
    if (spec.file_name) dialog->selectFile(QString::fromStdString(*spec.file_name));
    auto shared = std::make_shared<std::function<void(std::optional<std::vector<fs::path>>)>>(std::move(done));
    auto answered = std::make_shared<bool>(false);
    const bool picks_folder = spec.kind == FileDialogSpec::Kind::PickFolder;
    const Ask ask = opened(dialog);
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, shared, answered, folders = folders_, kind, picks_folder, open = open_, ask](int result) {
      if (*answered) return;
      *answered = true;
      open->erase(ask);
      const QStringList files = dialog->selectedFiles();
      if (result == QDialog::Accepted && !files.isEmpty()) {
        std::vector<fs::path> chosen;
        for (const QString& f : files) chosen.push_back(to_path(f));
        folders->remember(kind, chosen.front(), picks_folder);
        (*shared)(std::move(chosen));
      } else {
        (*shared)(std::nullopt);
      }
    });
    dialog->open();
    return ask;
  }

  Ask opened(QDialog* dialog) {
    const Ask ask = ++last_ask_;
    open_->emplace(ask, dialog);
    return ask;
  }

  // Shared with the open dialogs, which may answer after this object is gone.
  std::shared_ptr<platform::DialogFolders> folders_ = std::make_shared<platform::DialogFolders>();
  std::shared_ptr<OpenDialogs> open_ = std::make_shared<OpenDialogs>();
  Ask last_ask_ = 0;
};

}  // namespace

std::unique_ptr<Dialogs> platform_dialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace vantrel_ui::startup
