// Taking paths apart: extension, file-name part and folder part; the file a
// name on the file-name pin opens.
#include "boundary/utf8.h"
#include "text-file/file-paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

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

// A bare name opens where the host locates it, asked in real UTF-8; a path,
// and a bare name the host gives no usable path for, open as they are.
TEST(FileToOpen, BareNamesOpenWhereTheHostLocatesThem)
{
    const struct
    {
        std::u16string name;
        std::optional<std::string> located;  // the host's answer; nullopt: it is not to be asked
        std::u16string file;
        std::string asked;
    } cases[] = {
        {u"a.txt", "/t/a.txt", u"/t/a.txt", "a.txt"},
        {u"x\U0001F600.txt", "C:\\\xF0\x9F\x98\x80\\x\xF0\x9F\x98\x80.txt", u"C:\\\U0001F600\\x\U0001F600.txt",
         "x\xF0\x9F\x98\x80.txt"},
        {u"a.txt", "", u"a.txt", "a.txt"},
        {u"a.txt", "/t/\xFF.txt", u"a.txt", "a.txt"},
        {u"/t/a.txt", std::nullopt, u"/t/a.txt", ""},
        {u"C:\\a.txt", std::nullopt, u"C:\\a.txt", ""},
        {u"", std::nullopt, u"", ""},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> asked;
        const std::u16string file = fileToOpen(c.name, [&](const std::string& name) {
            asked.push_back(name);
            return c.located.value_or("");
        });
        EXPECT_EQ(file, c.file) << gmpi::utf16ToUtf8JoiningPairs(c.name);
        EXPECT_EQ(asked, c.located ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    }
}

}  // namespace
