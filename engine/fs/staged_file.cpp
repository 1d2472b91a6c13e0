// The side-independent part of saving: the buffer, the order of the steps,
// and the clean-up that follows any failure.
#include "fs/staged_file.h"

#include <stdexcept>
#include <utility>

#include "fs/staging_calls.h"

namespace korvel::fs {

StagedFile::StagedFile(const NativeString& path, Staging staging)
    : m_stage(std::make_unique<staging::Stage>()) {
    try {
        staging::Open(*m_stage, path, staging);
    } catch (...) {
        // A constructor that throws gets no destructor call, so Discard would not run: the stage
        // is removed here.
        staging::Remove(*m_stage);
        throw;
    }
    m_buffer.reserve(kBufferSize);
}

#ifndef _WIN32
StagedFile::StagedFile(int folder, const NativeString& name, const NativeString& shown)
    : m_stage(std::make_unique<staging::Stage>()) {
    try {
        staging::OpenIn(*m_stage, folder, name, shown);
    } catch (...) {
        staging::Remove(*m_stage);
        throw;
    }
    m_buffer.reserve(kBufferSize);
}
#endif

StagedFile::~StagedFile() {
    Discard();
}

// The source is left with a null m_stage, so its destructor removes nothing.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_stage(std::move(other.m_stage)),
      m_buffer(std::move(other.m_buffer)),
      m_finished(other.m_finished) {}

// Runs `step`; a failure discards the file before it leaves.
template <typename Step>
void StagedFile::Guarded(Step step) {
    // A null m_stage marks a file committed, discarded, failed or moved from.
    if (!m_stage) {
        throw std::logic_error("a staged file used after it was committed or discarded");
    }
    try {
        step();
    } catch (...) {
        Discard();
        throw;
    }
}

void StagedFile::Flush() {
    if (!m_buffer.empty()) {
        staging::Write(*m_stage, m_buffer);
        m_buffer.clear();
    }
}

void StagedFile::Write(TextView data) {
    Guarded([&] {
        // With 60000 bytes buffered, a write of 10000 would pass 65536: the 60000 are flushed
        // first, which keeps the bytes in order, and the 10000 buffered. A write of 70000 skips
        // the buffer after that flush.
        if (m_buffer.size() + data.size() <= kBufferSize) {
            m_buffer.append(data);
            return;
        }
        Flush();
        if (data.size() < kBufferSize) {
            m_buffer.append(data);
        } else {
            staging::Write(*m_stage, data);
        }
    });
}

void StagedFile::Finish() {
    Guarded([&] {
        // Commit and CommitAll call this even when the caller already has, so a second call must
        // not close the stage again.
        if (m_finished) {
            return;
        }
        Flush();
        staging::Close(*m_stage);
        m_finished = true;
    });
}

void StagedFile::Commit() {
    Finish();
    Guarded([&] { staging::Rename(*m_stage); });
    // Dropping the stage after the rename leaves the destructor nothing to remove.
    m_stage.reset();
}

void StagedFile::Discard() noexcept {
    if (m_stage) {
        staging::Remove(*m_stage);
        m_stage.reset();
    }
    m_buffer.clear();
}

void StagedFile::CommitAll(StagedFile* const* files, std::size_t count) {
    StagedFile* const* const end = files + count;
    try {
        std::vector<staging::Stage*> stages;
        stages.reserve(count);
        for (StagedFile* const* file = files; file != end; ++file) {
            (*file)->Finish();
            // Finish throws on a null stage, so the pointer is valid here. The files keep
            // ownership.
            stages.push_back((*file)->m_stage.get());
        }
        staging::RenameTogether(stages);
    } catch (...) {
        // This also covers files not yet finished; one that its own failure already discarded has
        // no stage, and Discard passes over it.
        for (StagedFile* const* file = files; file != end; ++file) {
            (*file)->Discard();
        }
        throw;
    }
    for (StagedFile* const* file = files; file != end; ++file) {
        (*file)->m_stage.reset();
    }
}

void CommitTogether(std::initializer_list<StagedFile*> files) {
    StagedFile::CommitAll(files.begin(), files.size());
}

void WriteFileAtomically(const NativeString& path, TextView data) {
    StagedFile file(path);
    file.Write(data);
    file.Commit();
}

void WriteFilesAtomically(const std::vector<FileToWrite>& files) {
    std::vector<StagedFile> staged;
    staged.reserve(files.size());
    for (const FileToWrite& file : files) {
        // If a later file cannot be opened or written, unwinding destroys the vector and each
        // destructor discards its file, before any rename has begun.
        staged.emplace_back(file.path);
        staged.back().Write(file.data);
    }
    // Addresses are taken only once the vector has stopped growing, since growth could move its
    // elements.
    std::vector<StagedFile*> all;
    all.reserve(staged.size());
    for (StagedFile& file : staged) {
        all.push_back(&file);
    }
    StagedFile::CommitAll(all.data(), all.size());
}

}  // namespace korvel::fs
