// Taking paths apart: extension, file-name part and folder part.
#include "boundary/utf8.h"
#include "text-file/file-paths.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmo::text_file;

namespace
{
struct PathCase
{
    std::string path;
    std::string extension;
    std::string name;
    std::string folder;
    bool bare;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.path);
}

class PathParts : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathParts, Split)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(fileExtension(c.path), c.extension);
    EXPECT_EQ(fileNamePart(c.path), c.name);
    EXPECT_EQ(folderPart(c.path), c.folder);
    EXPECT_EQ(isBareFileName(gmpi::utf8ToUtf16(c.path)), c.bare);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathParts,
    ::testing::Values(PathCase{"C:\\texts\\notes.txt", "txt", "notes.txt", "C:\\texts", false},
                      PathCase{"notes.txt", "txt", "notes.txt", "notes.txt", true},
                      PathCase{"", "", "", "", false},
                      PathCase{"name", "", "name", "name", true},
                      PathCase{"archive.tar.gz", "gz", "archive.tar.gz", "archive.tar.gz", true},
                      PathCase{".profile", "profile", ".profile", ".profile", true},
                      PathCase{"file.", "", "file.", "file.", true},
                      PathCase{"C:\\dir.v2\\file", "", "file", "C:\\dir.v2", false},
                      PathCase{"dir.d/name", "", "name", "dir.d", false},
                      PathCase{"/home/u/a.b.c", "c", "a.b.c", "/home/u", false},
                      // Any "\" wins over "/": a "/" after it belongs to the name.
                      PathCase{"C:/a\\b/c.txt", "txt", "b/c.txt", "C:/a", false},
                      PathCase{"\\notes.txt", "txt", "notes.txt", "", false},
                      PathCase{"C:\\texts\\", "", "", "C:\\texts", false},
                      // Multi-byte characters are passed over.
                      PathCase{"d\xC3\xA9/\xC5\x81.\xC3\xA9", "\xC3\xA9", "\xC5\x81.\xC3\xA9", "d\xC3\xA9", false}));

}  // namespace
