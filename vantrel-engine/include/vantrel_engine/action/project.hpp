#pragma once
// Actions on the project as a whole.

#include <filesystem>

#include <vantrel_engine/action.hpp>

namespace vantrel_engine::action::project {

// Writes the project file at `path`; on success the path becomes the engine's
// project path. A failure leaves the path as it was. The file the engine read
// or last wrote there, when it holds something else now (another program or
// another copy wrote it), is left as it is and the save fails with
// EngineError::ChangedOnDisk, unless `replace_changed`; so is any other file
// the project's own path names now (a link there pointed elsewhere). In a dry run nothing
// is written: only the destination's folder is checked.
EngineResult<void> save(EditContext& ctx, const std::filesystem::path& path, bool replace_changed = false);

// Adds the file to the media pool; a file already there gives its id and no inverse.
EngineResult<Created<vm::MediaId>> import(EditContext& ctx, const std::filesystem::path& path);

// Removes an unused media source; the inverse puts it back under its id.
EngineResult<Created<vm::MediaId>> remove_media(EditContext& ctx, vm::MediaId media);

// Replaces the open project by the file's and empties the history. Strict: a
// missing video file fails the whole load.
EngineResult<void> load_project(EditContext& ctx, const std::filesystem::path& path, bool strict);

// Points the media at another file, keeping its id and its clips. Clip source
// ranges are carried over to the new file's frame rate. A file without what
// the clips take from it (a picture for the clips of visual tracks, sound for
// those of sound tracks and for the clips of visual tracks that play the
// file's sound) is refused with EngineError::MediaLacks.
EngineResult<void> relink_media(EditContext& ctx, const std::filesystem::path& path, vm::MediaId media);

// The inverse of an import: removes the media again.
class RemoveMediaCommand final : public EditCommand {
 public:
  explicit RemoveMediaCommand(vm::MediaId media) : media_(media) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::MediaId media_;
};

// The inverse of a removal: puts the whole media source back under its own id.
class InsertMediaCommand final : public EditCommand {
 public:
  explicit InsertMediaCommand(vm::MediaSource media) : media_(std::move(media)) {}
  EngineResult<CommandPtr> run(EditContext& ctx) const override;

 private:
  vm::MediaSource media_;
};

}  // namespace vantrel_engine::action::project
