#!/usr/bin/env python3
# velmo-host-terminal.py EOF-KEYS COMMAND...
# Runs velmo-host with standard input on a terminal (a pseudo-terminal):
# checks that it says it reads until end of input, naming the keys that end
# it there (those EOF-KEYS types), that each line plays as it
# is typed (its output comes before the next line is typed), and that the end
# of input ends it with exit 0. EOF-KEYS: "ctrl-d"; "ctrl-z" for Ctrl-Z then
# Enter; "ctrl-d-enter" for Ctrl-D then Enter, the end of input of a Windows
# program under Wine at a Unix terminal. With "ctrl-d-enter" standard output
# and error are on the terminal too, as in a terminal window: Wine makes its
# console of the terminal only then.
import fcntl, os, pty, select, struct, subprocess, sys, termios, time

mode = sys.argv[1]
keys = {"ctrl-d": b"\x04", "ctrl-z": b"\x1a\n", "ctrl-d-enter": b"\x04\r"}[mode]
# What velmo-host must name as the end of input there.
hint = {"ctrl-d": b"(Ctrl-D)", "ctrl-z": b"(Ctrl-Z then Enter)", "ctrl-d-enter": b"(Ctrl-D then Enter)"}[mode]
all_on_terminal = mode == "ctrl-d-enter"
master, slave = pty.openpty()
# Wide enough that Wine's console does not wrap the lines it shows.
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 200, 0, 0))
output = slave if all_on_terminal else subprocess.PIPE
proc = subprocess.Popen(sys.argv[2:], stdin=slave, stdout=output, stderr=output)
os.close(slave)
seen = {"out": b"", "err": b""}
pipes = {} if all_on_terminal else {proc.stdout: "out", proc.stderr: "err"}


def wait_for(stream, text, seconds=60):
    deadline = time.time() + seconds
    while text not in seen[stream]:
        left = deadline - time.time()
        if left <= 0:
            sys.exit("timed out waiting for %r; stdout %r, stderr %r" % (text, seen["out"], seen["err"]))
        ready, _, _ = select.select(list(pipes) + [master], [], [], left)
        for f in ready:
            if f == master:
                try:
                    chunk = os.read(master, 4096)  # the echo, and all output when all is on the terminal
                except OSError:
                    chunk = b""
                if all_on_terminal:
                    seen["out"] += chunk
                    seen["err"] += chunk
                continue
            chunk = os.read(f.fileno(), 4096)
            if chunk:
                seen[pipes[f]] += chunk


# A typed line ends with Enter (CR; a Unix terminal hands it on as LF).
wait_for("err", b"reading events from the terminal, one a line, until end of input " + hint)
if all_on_terminal:
    # Wine's console reads the terminal raw; keys typed before it switched
    # would reach it cooked (Enter as LF).
    deadline = time.time() + 60
    while termios.tcgetattr(master)[3] & termios.ICANON:
        if time.time() > deadline:
            sys.exit("the terminal never left line mode")
        time.sleep(0.05)
os.write(master, b'set 1 "a"  # typed\r')
wait_for("out", b'pin 0 List: "a"')
os.write(master, b'set 2 "\xc3\xa9"\r')
wait_for("out", b'pin 0 List: "a, \xc3\xa9"')
os.write(master, keys)
try:
    code = proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("end of input did not end velmo-host")
if not all_on_terminal:
    rest_out, rest_err = proc.communicate()
    seen["out"] += rest_out
    seen["err"] += rest_err
print(seen["out"].decode("utf-8", "replace"))
if not all_on_terminal:
    print(seen["err"].decode("utf-8", "replace"))
if code != 0:
    sys.exit("exit %d, expected 0" % code)
