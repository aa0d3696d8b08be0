#include "vantrel_ui/bridge/startup/dialogs.hpp"

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/platform/dialog_folders.hpp"
#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_common/log.hpp>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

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

fs::path with_project_extension(const fs::path& chosen) {
  if (chosen.extension() == ".vantrel") return chosen;
  std::string stem = chosen.has_filename() ? chosen.stem().native() : std::string();
  if (stem.empty()) stem = "Untitled";
  return chosen.parent_path() / (stem + ".vantrel");
}

void open_project_dialog(Dialogs& dialogs, EditorCommands& editor, std::function<void(const fs::path&)> opened) {
  dialogs.file({FileDialogSpec::Kind::OpenFile, {project_filter()}, std::nullopt, std::nullopt},
               [&editor, opened = std::move(opened)](std::optional<fs::path> chosen) {
                 if (!chosen) return;
                 // The worker stores or drops the slot of the project being left first.
                 editor.autosave();
                 editor.open(*chosen);
                 if (opened) opened(*chosen);
               });
}

void save_project_dialog(Dialogs& dialogs, EditorCommands& editor, const std::string& project_name,
                         std::function<void(bool)> after) {
  const std::string base = project_name.empty() ? "Untitled" : project_name;
  dialogs.file({FileDialogSpec::Kind::SaveFile, {project_filter()}, std::nullopt, base + ".vantrel"},
               [&editor, after = std::move(after)](std::optional<fs::path> chosen) {
                 if (chosen) editor.save(with_project_extension(*chosen));
                 if (after) after(chosen.has_value());
               });
}

void import_media_dialog(Dialogs& dialogs, EditorCommands& editor) {
  dialogs.file({FileDialogSpec::Kind::OpenFile, media_filters(), std::nullopt, std::nullopt},
               [&editor](std::optional<fs::path> chosen) {
                 if (chosen) editor.import_media(*chosen);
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
    if (ExportState* state = export_state.upgrade()) {
      state->set_destination(QString::fromStdString(platform::display_text(*chosen)));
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

fs::path to_path(const QString& local) { return fs::path(QFile::encodeName(local).toStdString()); }
QString to_local(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

class QtDialogs final : public Dialogs {
 public:
  void file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) override {
    auto* dialog = new QFileDialog();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QStringList filters;
    for (const auto& f : spec.filters) filters << filter_text(f);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    switch (spec.kind) {
      case FileDialogSpec::Kind::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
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
    auto shared = std::make_shared<std::function<void(std::optional<fs::path>)>>(std::move(done));
    auto answered = std::make_shared<bool>(false);
    const bool picks_folder = spec.kind == FileDialogSpec::Kind::PickFolder;
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, shared, answered, folders = folders_, kind, picks_folder](int result) {
      if (*answered) return;
      *answered = true;
      const QStringList files = dialog->selectedFiles();
      if (result == QDialog::Accepted && !files.isEmpty()) {
        const fs::path chosen = to_path(files.first());
        folders->remember(kind, chosen, picks_folder);
        (*shared)(chosen);
      } else {
        (*shared)(std::nullopt);
      }
    });
    dialog->open();
  }

  void message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) override {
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
    QObject::connect(box, &QMessageBox::finished, box, [box, shared, buttons](int) {
      QAbstractButton* clicked = box->clickedButton();
      for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] == clicked) {
          (*shared)(static_cast<int>(i));
          return;
        }
      }
      (*shared)(std::nullopt);
    });
    // The box takes all input until it is answered: what the window would do
    // behind it meanwhile, the answer may undo (a restore replaces the open
    // project). Without a parent the box's own modality (open()) blocks nothing.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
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
  // Shared with the open dialogs, which may answer after this object is gone.
  std::shared_ptr<platform::DialogFolders> folders_ = std::make_shared<platform::DialogFolders>();
};

}  // namespace

std::unique_ptr<Dialogs> platform_dialogs() { return std::make_unique<QtDialogs>(); }

}  // namespace vantrel_ui::startup
