// The trail's bookkeeping, the same on every system: the path of the
// innermost folder, where each level's name and path are in it, and the
// identity of every folder entered. The side (posix/, win32/) opens, keeps
// and lists the folders.
#include <utility>

#include "fs/file_system.h"
#include "fs/folder_trail_side.h"
#include "fs/path_names.h"

namespace korvel::fs {

FolderTrail::FolderTrail() : m_side(std::make_unique<Side>()) {}

FolderTrail::~FolderTrail() = default;

bool FolderTrail::Holds(const FolderId& id) const {
    for (const Level& level : m_levels) {
        if (level.id == id) {
            return true;
        }
    }
    return false;
}

// m_path must already hold the new folder's whole path, as its size becomes the level's path_end.
void FolderTrail::Push(std::size_t name_begin, const FolderId& id) {
    m_levels.push_back(Level{name_begin, m_path.size(), id});
    m_entered.insert(id);
    m_side->Pushed(*this);
}

FolderTrail::Entered FolderTrail::EnterFirst(const NativeString& path) {
    const Result<FolderId> id = m_side->OpenFirst(path);
    if (!id) {
        return {Side::StepOfFirst(path, id.error()), id.error()};
    }
    m_path = path;
    const std::size_t separator = path.rfind(kNativeSeparator);
    // For "/a/b" the separator is at 2, so the name starts at 3 and the path ends at 4.
    Push(separator == NativeString::npos ? 0 : separator + 1, *id);
    return {};
}

FolderTrail::Entered FolderTrail::Enter(const NativeString& name) {
    const Result<FolderId> opened = m_side->OpenInner(*this, name);
    if (!opened) {
        return {Step::kFailed, opened.error()};
    }
    const FolderId& id = *opened;
    Step step = Step::kEntered;
    // The folders on the trail are in m_entered too, so this test comes before that one, or a link
    // back to a parent would give kAlreadyEntered.
    if (Holds(id)) {
        step = Step::kAlreadyOnTrail;
    } else if (m_side->IsVirtual(*this, id)) {
        step = Step::kVirtualFileSystem;
    } else if (m_side->IsLinkWithinFirst(*this, name)) {
        step = Step::kLinkWithin;
    } else if (m_entered.count(id) != 0) {
        step = Step::kAlreadyEntered;
    }
    if (step != Step::kEntered) {
        m_side->Dropped();
        return {step, 0};
    }
    AppendName(m_path, name);
    // Counted back from the end, as AppendName adds no separator after a root: "/" and "b" give 1,
    // "/a" and "b" give 3.
    Push(m_path.size() - name.size(), id);
    return {};
}

void FolderTrail::Leave() {
    // The side is told while the level is still in place. The identity stays in m_entered, so a
    // later Enter refuses this folder.
    m_side->Leaving(*this);
    m_levels.pop_back();
    m_path.resize(m_levels.empty() ? 0 : m_levels.back().path_end);
}

FolderTrail::Listing FolderTrail::List(const std::function<bool(const FolderEntry&)>& wanted,
                                       bool file_identities) {
    return m_side->List(*this, wanted, file_identities);
}

}  // namespace korvel::fs
