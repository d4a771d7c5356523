"""What a velmo-host example's comment says: the one command that runs it from
the unpacked release ("#   tools\\velmo-host.exe LIBRARY MODULE SCRIPT") and,
after the line that ends in "It prints:", the lines it prints (three spaces
in). Read by the release check and by the tests that play the examples."""
import re


def expected_run(path):
    """The command's words (program, library, module, script) and what it
    prints; ValueError when the comment does not say them once."""
    with open(path, encoding="utf-8") as file:
        comment = [line[1:].rstrip("\n") for line in file if line.startswith("#")]
    commands = [line.strip() for line in comment if line.startswith("   tools\\velmo-host.exe ")]
    if len(commands) != 1:
        raise ValueError("no single '#   tools\\velmo-host.exe ...' line in its comment")
    printed = [i for i, line in enumerate(comment) if line.endswith("It prints:")]
    if len(printed) != 1:
        raise ValueError("no single line ending in 'It prints:'")
    expected = []
    for line in comment[printed[0] + 1:]:
        if not line.startswith("   "):
            break
        expected.append(line[3:] + "\n")
    # The words of a Windows command line: quoted ones, or runs of non-blanks.
    words = [quoted or plain for quoted, plain in re.findall(r'"([^"]*)"|(\S+)', commands[0])]
    if len(words) != 4:
        raise ValueError(f"'{commands[0]}' is not 'tools\\velmo-host.exe LIBRARY MODULE SCRIPT'")
    return words, "".join(expected)
