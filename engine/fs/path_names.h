// Joining a folder and a name, and splitting a path into its folder and its
// last name: one rule for the whole program, native paths and their texts.
#pragma once

#include "fs/file_system.h"
#include "text/sjis_text.h"

namespace korvel::fs {

// Appends `name` to native path `path` as a name inside it: one separator
// between, none added where `path` ends in one already (a root, "/" or
// "C:\"). An empty `path` gives the name below the root.
void AppendName(NativeString& path, const NativeString& name);

// `name` inside folder `folder`, as AppendName joins them.
NativeString JoinPath(NativeString folder, const NativeString& name);

// The same for the texts of paths: the separator is looked for character by
// character, so a folder whose last character ends in byte 0x5C (ソ in
// Shift_JIS, 83 5C) is not taken for one ending in "\" on Windows.
void AppendTextName(Text& path, TextView name);

// Native path `path` as its folder, where a file beside it goes, and its last
// name: "." for a bare name, the root for a file in it ("/", "C:\"); on
// Windows either separator counts, and "X:name" is in drive X's working
// folder, "X:.".
struct FolderAndName {
    NativeString folder;
    NativeString name;
};
FolderAndName SplitPath(const NativeString& path);

// SplitPath's folder.
NativeString FolderOf(const NativeString& path);

// True when native path `path` is folder `folder` or lies below it, both
// absolute and resolved alike (no links, no "." or ".."), names compared as
// they are.
bool IsWithin(const NativeString& path, const NativeString& folder);

}  // namespace korvel::fs
