#pragma once

#include <string>

// What a save needs to know and do about the folder a file sits in.
namespace folder {

// The folder of path: "." for a bare name, "/" for a file at the root.
std::string Of(const std::string& path);

// Whether we may create, rename and remove files in the folder.
bool MayWrite(const std::string& path);

// Makes the creation, renaming and removal of names in the folder durable. Best effort: by the
// time this runs the change has happened, so a failure here is no failed save.
void Sync(const std::string& path);

// Temporary files of a save are named .quillbox-<process id>-<n>.tmp, n from 0 up to
// kTemporaryNames - 1 (each clash means another file of exactly that name already sits in the
// folder): the process id tells a later save whether the file's maker still runs.
constexpr int kTemporaryNames = 100;

// The n-th name for a temporary file of this process in the folder at path.
std::string TemporaryName(const std::string& path, int n);

// Removes the temporary files in the folder that saves cut short by a kill or a crash left
// behind, of this run or another: files whose maker no longer runs, or started after the file
// was last written (its process id was given anew). Best effort: what cannot be removed stays.
void RemoveLeftBehind(const std::string& path);

} // namespace folder
