// What the launcher itself keeps in its data folder "./kvr/", next to the package.
#pragma once

#include <string>

// True when a package stored as `name` in the data folder would land on a name the
// install layout keeps there (the codec library, the log folder, the newest accepted
// configuration timestamp, the install record, the update journal, each also in
// writing; a package's resume record and its copy in writing; an update's folders)
// or, for a game folder `gamePath` given relative to the install folder below "./kvr/",
// on the game folder's top. Names are compared as the platform compares them (Windows:
// letter case and trailing dots and blanks do not count).
bool isLauncherFileName(const std::string& name, const std::string& gamePath);
