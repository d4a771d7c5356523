#!/usr/bin/env python3
# velmo-host-terminal.py EOF-KEYS COMMAND...
# Runs velmo-host with standard input on a terminal (a pseudo-terminal):
# checks that it says it reads until end of input, that each line plays as it
# is typed (its output comes before the next line is typed), and that the end
# of input (EOF-KEYS: "ctrl-d", or "ctrl-z" for Ctrl-Z then Enter) ends it
# with exit 0.
import os, pty, select, subprocess, sys, time

keys = {"ctrl-d": b"\x04", "ctrl-z": b"\x1a\n"}[sys.argv[1]]
master, slave = pty.openpty()
proc = subprocess.Popen(sys.argv[2:], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
os.close(slave)
seen = {"out": b"", "err": b""}

def wait_for(stream, text, seconds=60):
    deadline = time.time() + seconds
    pipes = {proc.stdout: "out", proc.stderr: "err"}
    while text not in seen[stream]:
        left = deadline - time.time()
        if left <= 0:
            sys.exit("timed out waiting for %r; stdout %r, stderr %r" % (text, seen["out"], seen["err"]))
        ready, _, _ = select.select(list(pipes) + [master], [], [], left)
        for f in ready:
            if f == master:
                try:
                    os.read(master, 4096)  # the terminal's echo
                except OSError:
                    pass
                continue
            chunk = os.read(f.fileno(), 4096)
            if chunk:
                seen[pipes[f]] += chunk

wait_for("err", b"reading events from the terminal")
os.write(master, b'set 1 "a"  # typed\n')
wait_for("out", b'pin 0 List: "a"')
os.write(master, b'set 2 "\xc3\xa9"\n')
wait_for("out", b'pin 0 List: "a, \xc3\xa9"')
os.write(master, keys)
try:
    code = proc.wait(timeout=60)
except subprocess.TimeoutExpired:
    proc.kill()
    sys.exit("end of input did not end velmo-host")
rest_out, rest_err = proc.communicate()
print((seen["out"] + rest_out).decode("utf-8", "replace"))
print((seen["err"] + rest_err).decode("utf-8", "replace"))
if code != 0:
    sys.exit("exit %d, expected 0" % code)
