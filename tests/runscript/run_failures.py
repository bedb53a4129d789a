"""./run.sh on a newcomer's machine: each way it can fail ends in exactly one
line telling what to do, and stops before the expensive steps that cannot
help (no build without an X server, nothing after a failed install).

A copy of run.sh and scripts/setup.sh runs in a temporary folder with
stand-ins for dpkg-query, apt-get, cmake and the X server tools on PATH; the
real sandbox binary is used for the port case."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

SOURCE, SANDBOX = sys.argv[1], sys.argv[2]
HIDDEN = {"xvfb-run", "Xvfb", "xdpyinfo", "cmake", "dpkg-query", "apt-get", "sudo"}

FAKES = {
    # name: script body per mode
    "dpkg-query": {
        "installed": 'echo -n "install ok installed"',
        "missing": "exit 1",
    },
    "apt-get": {"fails": 'echo "E: Unable to locate package $2" >&2; exit 100', "ok": "exit 0"},
    "cmake": {
        "ok": 'echo "$@" >>"$FAKE_LOG"; exit 0',
        "configure-fails": 'echo "$@" >>"$FAKE_LOG"; [ "$1" = --build ] && exit 0; echo "CMake Error: no compiler" >&2; exit 1',
        "build-fails": 'echo "$@" >>"$FAKE_LOG"; [ "$1" = --build ] && { echo "FAILED: x.o" ; exit 1; }; exit 0',
    },
    "xvfb-run": {"present": 'echo "xvfb-run $*" >>"$FAKE_LOG"; exit 0', "absent": None},
    "Xvfb": {"present": "exit 0", "absent": None},
    "xdpyinfo": {"fails": 'echo "unable to open display" >&2; exit 1', "absent": None},
}


def tool_farm(folder):
    """Every ordinary command of the machine, minus the ones under test."""
    os.makedirs(folder)
    for directory in ("/usr/local/bin", "/usr/bin", "/bin"):
        if not os.path.isdir(directory):
            continue
        for name in os.listdir(directory):
            target = os.path.join(folder, name)
            if name not in HIDDEN and not os.path.lexists(target):
                os.symlink(os.path.join(directory, name), target)


def run(tmp, farm, modes, env_extra):
    case = tempfile.mkdtemp(dir=tmp)
    os.makedirs(os.path.join(case, "scripts"))
    shutil.copy(os.path.join(SOURCE, "run.sh"), case)
    shutil.copy(os.path.join(SOURCE, "scripts", "setup.sh"), os.path.join(case, "scripts"))
    os.makedirs(os.path.join(case, "build", "sandbox"))
    os.symlink(SANDBOX, os.path.join(case, "build", "sandbox", "lumovka-sandbox"))
    fakes = os.path.join(case, "fakes")
    os.makedirs(fakes)
    for name, mode in modes.items():
        body = FAKES[name][mode]
        if body is None:
            continue
        path = os.path.join(fakes, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, 0o755)
    log = os.path.join(case, "fake.log")
    open(log, "w").close()
    env = {"PATH": fakes + ":" + farm, "HOME": case, "FAKE_LOG": log, "LANG": "C.UTF-8"}
    env.update(env_extra)
    proc = subprocess.Popen(["bash", os.path.join(case, "run.sh")], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=40)
        status = proc.returncode
    except subprocess.TimeoutExpired:
        # Still running: it went on past the failure.
        out, err, status = "", "(still running after 40 s)", 0
    finally:
        # Whatever it started (a sandbox) goes with it.
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
    proc = subprocess.CompletedProcess(proc.args, status, out, err)
    with open(log) as f:
        calls = f.read()
    return proc, calls


def main():
    tmp = tempfile.mkdtemp(prefix="lumovka-runscript.")
    failures = []
    try:
        farm = os.path.join(tmp, "bin")
        tool_farm(farm)
        holder = socket.socket()
        holder.bind(("127.0.0.1", 0))
        holder.listen(1)
        taken = holder.getsockname()[1]

        ok = {"dpkg-query": "installed", "apt-get": "ok", "cmake": "ok", "xvfb-run": "present", "Xvfb": "present",
              "xdpyinfo": "absent"}
        cases = [
            # (what, modes, environment, expected start of the last line, cmake may run)
            ("package install fails", dict(ok, **{"dpkg-query": "missing", "apt-get": "fails"}), {},
             "setup: installing packages failed", False),
            ("no display, no X server", dict(ok, **{"xvfb-run": "absent", "Xvfb": "absent"}), {},
             "run.sh: no display", False),
            ("display unreachable, no X server",
             dict(ok, **{"xvfb-run": "absent", "Xvfb": "absent", "xdpyinfo": "fails"}),
             {"DISPLAY": ":97"}, "run.sh: cannot open the display :97", False),
            ("configure fails", dict(ok, cmake="configure-fails"), {}, "run.sh: configuring the build failed", True),
            ("build fails", dict(ok, cmake="build-fails"), {}, "run.sh: the build failed", True),
            ("sandbox port taken", ok, {"LUMOVKA_SANDBOX_PORT": str(taken)},
             f"run.sh: the sandbox cannot listen on 127.0.0.1:{taken}", True),
            ("port not a number", ok, {"LUMOVKA_SANDBOX_PORT": "80a"}, "run.sh: LUMOVKA_SANDBOX_PORT='80a'", False),
        ]
        for what, modes, env, expected, may_build in cases:
            proc, calls = run(tmp, farm, modes, env)
            lines = [line for line in proc.stderr.splitlines() if line.strip()]
            last = lines[-1] if lines else ""
            ours = [line for line in lines if line.startswith(("run.sh:", "setup: installing packages failed"))]
            problems = []
            if proc.returncode == 0:
                problems.append("exit status 0")
            if not last.startswith(expected):
                problems.append(f"last line {last!r}")
            if len(ours) != 1:
                problems.append(f"{len(ours)} lines of advice: {ours}")
            if not may_build and "--build" in calls:
                problems.append("built anyway")
            if "xvfb-run" in calls:
                problems.append("started the app")
            print(("ok   " if not problems else "FAIL ") + what + ": " + last, flush=True)
            if problems:
                failures.append(what + ": " + "; ".join(problems) + "\n" + proc.stdout + proc.stderr)
        holder.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    if failures:
        sys.exit("\n\n".join(failures))


main()
