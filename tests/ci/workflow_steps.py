#!/usr/bin/env python3
"""The hosted workflows' own scripts, tried here.

Reads the `run:` steps of .github/workflows/*.yml as the runner does (the
shell of the step, else of the job's or the workflow's defaults, else the
runner's default: bash on Linux and macOS, PowerShell on Windows) and

  shellcheck   passes every bash or sh step, and every shell script of the
               source tree (found by its #! line; a *.sh file must have
               one), through `shellcheck -S warning`;
  windows-run  runs the step of the job that runs velmor.exe from the zip,
               word for word, on a zip that cpack makes from this build,
               with only the tools that Git for Windows' bash brings on
               PATH and each `.exe` it starts handed to Wine.

  release      runs the release workflow's steps that need neither the
               network nor a fresh build, for one package of its matrix, on
               this build tree as the preset's: the check of the tag (with
               the right tag, and with a wrong one, which must fail), the
               packages and their sums, and the SHA256SUMS file, which must
               name exactly the packages and check out.

  rebuild      builds a release twice from this build's source package,
               unpacked in two directories of different names: once by the
               release workflow's build steps (every `run:` step of its
               packages job but the package installs, for each package of
               its matrix, with the environment that a step writes into
               $GITHUB_ENV handed on to the next, and its SHA256SUMS step),
               once by docs/packaging.md's recipe under "Reproducing a
               release" (the command block of that section, as it stands), neither
               with a SOURCE_DATE_EPOCH of its own; the sums must agree.

Exits 77 (skipped) when a tool it needs is missing, saying which.
Usage: workflow_steps.py shellcheck SHELLCHECK SOURCE_DIR WORKFLOW...
       workflow_steps.py windows-run WINE CPACK CMAKE BUILD_DIR VERSION WORKFLOW
       workflow_steps.py release PACKAGE CPACK SOURCE_DIR BUILD_DIR VERSION WORKFLOW
       workflow_steps.py rebuild CPACK BUILD_DIR VERSION WORKFLOW RECIPE_PAGE
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

try:
    import yaml
except ImportError:
    print("skipped: python3 has no yaml module (Debian package python3-yaml)")
    sys.exit(77)

# What the runner starts a step's script with, by the step's `shell:`.
BASH_SHELLS = {"bash": "bash", "sh": "sh"}

# `${{ ... }}` is replaced before the shell sees the script; shellcheck gets
# a plain word of the same length in its place, as actionlint does it.
EXPRESSION = re.compile(r"\$\{\{.*?\}\}", re.S)

# The commands Git for Windows' bash has on the hosted Windows runner that
# the velmor.exe step may use, besides bash's builtins and CMake (which the
# runner image installs). unzip is not one of them.
GIT_BASH_TOOLS = ["cat", "cmp", "cp", "diff", "env", "find", "grep", "head", "ls", "mkdir", "mv",
                  "od", "rm", "sed", "sleep", "sort", "tail", "timeout", "tr", "wc"]


def load(path):
    with open(path, encoding="utf-8") as stream:
        return yaml.safe_load(stream)


def run_steps(path):
    """(job id, job, step, shell) of every `run:` step of one workflow."""
    workflow = load(path)
    top_shell = ((workflow.get("defaults") or {}).get("run") or {}).get("shell")
    for job_id, job in (workflow.get("jobs") or {}).items():
        job_shell = ((job.get("defaults") or {}).get("run") or {}).get("shell")
        runs_on = str(job.get("runs-on", ""))
        for step in job.get("steps") or []:
            if "run" not in step:
                continue
            shell = step.get("shell") or job_shell or top_shell
            if shell is None:
                # The runner's own default, as it starts it.
                shell = "pwsh" if "windows" in runs_on else "bash -e {0}"
            yield job_id, job, step, shell


def step_name(job_id, step):
    return f"{job_id}: {step.get('name', step['run'].splitlines()[0])}"


def shell_of_script(path):
    """The shell a script's #! line names, None for another interpreter,
    '' when there is no #! line."""
    try:
        with open(path, "rb") as stream:
            first = stream.readline(200)
    except OSError:
        return None
    if not first.startswith(b"#!"):
        return ""
    words = first[2:].decode("utf-8", "replace").split()
    if words and words[0].endswith("/env"):
        words = words[1:]
    name = os.path.basename(words[0]) if words else ""
    return {"sh": "sh", "bash": "bash", "dash": "dash", "ksh": "ksh"}.get(name)


def tree_scripts(source):
    """Every shell script of the source tree but the build trees'."""
    for root, dirs, files in os.walk(source):
        dirs[:] = sorted(d for d in dirs if d != ".git" and not d.startswith("build") and d != "node_modules")
        for name in sorted(files):
            path = os.path.join(root, name)
            shell = shell_of_script(path)
            if shell == "" and name.endswith(".sh"):
                yield path, None
            elif shell:
                yield path, shell


def shellcheck(argv):
    tool, source, *workflows = argv
    if not shutil.which(tool):
        print(f"skipped: {tool} is not installed (Debian package shellcheck)")
        return 77
    failures = 0
    checked = 0

    def check(what, shell, text, preamble=""):
        # A preamble line (the shell options the runner starts a step with)
        # goes in front of the text; the lines said are the text's own.
        nonlocal failures, checked
        checked += 1
        result = subprocess.run([tool, "-S", "warning", "-s", shell, "-f", "gcc", "-"],
                                input=preamble + text, text=True, capture_output=True, check=False)
        if result.returncode != 0:
            failures += 1
            print(f"{what}:")
            shift = preamble.count("\n")
            for line in (result.stdout + result.stderr).splitlines():
                found = re.match(r"-:(\d+):(\d+): (.*)", line)
                print(f"  line {int(found.group(1)) - shift}:{found.group(2)}: {found.group(3)}" if found
                      else f"  {line}")

    for workflow in workflows:
        for job_id, _, step, shell in run_steps(workflow):
            dialect = BASH_SHELLS.get(shell.split()[0])
            if dialect is None:
                continue  # PowerShell or cmd: not a shell script
            text = EXPRESSION.sub(lambda m: "_" * len(m.group(0)), step["run"])
            # `shell: bash` is bash -eo pipefail, bash's default bash -e,
            # sh's sh -e.
            options = {"bash": "set -eo pipefail\n", "sh": "set -e\n", "bash -e {0}": "set -e\n"}.get(shell, "")
            check(f"{os.path.relpath(workflow, source)}, {step_name(job_id, step)}", dialect, text,
                  options)
    for path, shell in tree_scripts(source):
        name = os.path.relpath(path, source)
        if shell is None:
            failures += 1
            print(f"{name}: a shell script without a #! line naming its shell")
            continue
        with open(path, encoding="utf-8") as stream:
            check(name, "sh" if shell == "dash" else shell, stream.read())
    print(f"{checked} script(s) checked, {failures} with problems")
    return 1 if failures else 0


def exe_lines(script):
    return [line for line in script.splitlines() if re.search(r"\.exe\b", line)
            and not line.lstrip().startswith("#")]


def windows_run(argv):
    wine, cpack, cmake, build, version, workflow = argv
    if not shutil.which(wine):
        print(f"skipped: {wine} is not installed (Debian packages wine and wine64)")
        return 77
    steps = [(job_id, job, step, shell) for job_id, job, step, shell in run_steps(workflow)
             if "windows" in str(job.get("runs-on", "")) and exe_lines(step["run"])
             and "velmor-" in step["run"]]
    if len(steps) != 1:
        print(f"{workflow}: want one Windows step that runs velmor.exe from the zip, found {len(steps)}")
        return 1
    job_id, job, step, shell = steps[0]
    script = step["run"]
    failures = []
    if shell.split()[0] != "bash":
        failures.append(f"its shell is {shell}, not bash")
    # Nothing may hold it up: every start of the program has a time-out and
    # its standard streams from and to files, and the step has a time-out of
    # its own (the runner's is hours).
    if "timeout-minutes" not in step:
        failures.append("the step has no timeout-minutes")
    for line in exe_lines(script):
        words = line.split()
        if not words or words[0] != "timeout" or not re.search(r"(^|\s)<\s*\S", line) \
                or not re.search(r"(^|\s)>\s*\S", line) or not re.search(r"(^|\s)2>\s*\S", line) \
                or "|" in line:
            failures.append(f"not started under timeout with its standard streams from and to files: {line}")

    with tempfile.TemporaryDirectory() as work:
        # The workspace as actions/download-artifact leaves it: the zip alone.
        log = os.path.join(work, "cpack.log")
        with open(log, "w") as out:
            made = subprocess.run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "ZIP",
                                   "-B", os.path.join(work, "cpack")], stdout=out, stderr=subprocess.STDOUT,
                                  check=False)
        zip_name = f"velmor-{version}-win64.zip"
        if made.returncode != 0 or not os.path.exists(os.path.join(work, "cpack", zip_name)):
            print(open(log).read())
            print(f"cpack made no {zip_name}")
            return 1
        workspace = os.path.join(work, "workspace")
        os.mkdir(workspace)
        shutil.move(os.path.join(work, "cpack", zip_name), workspace)

        # PATH: the Git for Windows tools and CMake only. A .exe is started
        # through Wine, with the whole PATH back for Wine itself.
        tools = os.path.join(work, "tools")
        os.mkdir(tools)
        for tool in GIT_BASH_TOOLS:
            found = shutil.which(tool)
            if found:
                os.symlink(found, os.path.join(tools, tool))
        os.symlink(os.path.abspath(cmake), os.path.join(tools, "cmake"))
        runner = os.path.join(work, "run-exe")
        with open(runner, "w") as out:
            out.write(f'#!/bin/sh\nPATH={shlex.quote(os.environ["PATH"])} exec {shlex.quote(wine)} "$@"\n')
        os.chmod(runner, 0o755)
        replay = re.sub(r"(?<![\w/.-])(\./[\w.*-]+\.exe)\b", r'"$VELMOR_RUN_EXE" \1', script)
        script_file = os.path.join(work, "step.sh")
        with open(script_file, "w") as out:
            out.write(replay)
        env = dict(os.environ, PATH=tools, VELMOR_RUN_EXE=runner, GITHUB_WORKSPACE=workspace)
        # The runner's command line for `shell: bash`.
        ran = subprocess.run([shutil.which("bash") or "/bin/bash", "--noprofile", "--norc", "-eo", "pipefail",
                              script_file], cwd=workspace, env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=300, check=False)
        if ran.returncode != 0:
            failures.append(f"the step failed with exit status {ran.returncode}:\n{ran.stdout}{ran.stderr}")
    if failures:
        print(f"{os.path.basename(workflow)}, {step_name(job_id, step)}:")
        for failure in failures:
            print(f"  {failure}")
        return 1
    print(f"{step_name(job_id, step)}: passed under Wine")
    return 0


def release(argv):
    package, cpack, source, build, version, workflow = argv
    for tool in {"linux": ["dpkg-shlibdeps", "file", "sha256sum"], "win64": ["sha256sum"]}.get(package, []):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (Debian packages dpkg-dev, file and coreutils)")
            return 77
    steps = list(run_steps(workflow))
    jobs = load(workflow)["jobs"]
    entries = [entry for entry in jobs["packages"]["strategy"]["matrix"]["include"]
               if entry["package"] == package]
    if len(entries) != 1:
        print(f"{workflow}: no package {package} in the packages job's matrix")
        return 1
    matrix = entries[0]

    def expand(text):
        def value(found):
            name = found.group(1)
            if name.startswith("matrix."):
                return str(matrix[name[len("matrix."):]])
            raise KeyError(f"cannot stand in for ${{{{ {name} }}}}")
        return re.sub(r"\$\{\{\s*([\w.-]+)\s*\}\}", value, text)

    def step(job_id, name):
        for found_job, _, found_step, shell in steps:
            if found_job == job_id and found_step.get("name") == name:
                return found_step, shell
        raise KeyError(f"{workflow}: no step '{name}' in job {job_id}")

    failures = []
    with tempfile.TemporaryDirectory() as work:
        # The checkout, as far as these steps read it, with this build tree
        # where the preset's would be.
        workspace = os.path.join(work, "workspace")
        os.mkdir(workspace)
        shutil.copy(os.path.join(source, "CMakeLists.txt"), workspace)
        os.symlink(os.path.abspath(build), os.path.join(workspace, f"build-{matrix['preset']}"))
        path = os.pathsep.join([os.path.dirname(os.path.abspath(cpack)), os.environ["PATH"]])

        def run(job_id, name, tag=f"v{version}"):
            found, shell = step(job_id, name)
            cwd = os.path.join(workspace, found.get("working-directory", "."))
            os.makedirs(cwd, exist_ok=True)
            script = os.path.join(work, "step.sh")
            with open(script, "w") as out:
                out.write(expand(found["run"]))
            options = ["-eo", "pipefail"] if shell == "bash" else ["-e"]
            return subprocess.run(["bash", "--noprofile", "--norc", *options, script], cwd=cwd,
                                  env=dict(os.environ, PATH=path, GITHUB_REF_NAME=tag), stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=300, check=False)

        tag_step = "The tag names the version of project()"
        ran = run("packages", tag_step)
        if ran.returncode != 0:
            failures.append(f"{tag_step}: fails for v{version}:\n{ran.stdout}{ran.stderr}")
        ran = run("packages", tag_step, tag=f"v{version}.1")
        if ran.returncode == 0:
            failures.append(f"{tag_step}: passes for v{version}.1")
        for job_id, name in (("packages", "Make the packages and their sums"), ("publish", "SHA256SUMS")):
            ran = run(job_id, name)
            if ran.returncode != 0:
                failures.append(f"{name}: exit status {ran.returncode}:\n{ran.stdout}{ran.stderr}")
                break
        else:
            dist = os.path.join(workspace, "dist")
            made = sorted(os.listdir(dist))
            packages = sorted(name for name in made if name != "SHA256SUMS")
            want = {"linux": [f"velmor-{version}-Linux.tar.gz", f"velmor_{version}_amd64.deb"],
                    "win64": [f"velmor-{version}-win64.zip"]}.get(package)
            if want is not None and packages != want:
                failures.append(f"dist holds {made}, want {want} and SHA256SUMS")
            with open(os.path.join(dist, "SHA256SUMS")) as sums:
                named = sorted(line.split()[-1] for line in sums if line.strip())
            if named != packages:
                failures.append(f"SHA256SUMS names {named}, the packages are {packages}")
    if failures:
        print(f"{os.path.basename(workflow)}, package {package}:")
        for failure in failures:
            print(f"  {failure}")
        return 1
    print(f"{os.path.basename(workflow)}, package {package}: the tag check, the packages and SHA256SUMS passed")
    return 0


def recipe_block(page):
    """The command block of docs/packaging.md's section "Reproducing a release"."""
    with open(page, encoding="utf-8") as stream:
        lines = stream.read().splitlines()
    start = lines.index("## Reproducing a release")
    block = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("    "):
            block.append(line[4:])
        elif block and line.strip():
            break
        elif block:
            block.append("")
    return "\n".join(block).strip() + "\n"


def rebuild(argv):
    cpack, build, version, workflow, page = argv
    for tool, package in (("dpkg-shlibdeps", "dpkg-dev"), ("file", "file"), ("sha256sum", "coreutils"),
                          ("ninja", "ninja-build"), ("x86_64-w64-mingw32-g++-posix", "g++-mingw-w64-x86-64")):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed (Debian package {package})")
            return 77
    jobs = load(workflow)["jobs"]
    packages_job = jobs["packages"]
    matrix = packages_job["strategy"]["matrix"]["include"]
    recipe = recipe_block(page)
    # The tools of this build first, and no time of the caller's: each way
    # must find its SOURCE_DATE_EPOCH itself.
    base_env = {name: value for name, value in os.environ.items()
                if name not in ("SOURCE_DATE_EPOCH", "CMAKE_BUILD_TYPE", "CC", "CXX", "CXXFLAGS", "LDFLAGS")}
    base_env["PATH"] = os.pathsep.join([os.path.dirname(os.path.abspath(cpack)), os.environ["PATH"]])
    base_env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")

    def bash(script, cwd, env, options, log):
        # What it prints goes to the log, and is handed back for the sums.
        with tempfile.NamedTemporaryFile("w", suffix=".sh", dir=cwd, delete=False) as out:
            out.write(script)
        try:
            ran = subprocess.run(["bash", "--noprofile", "--norc", *options, out.name], cwd=cwd, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 text=True, timeout=1200, check=False)
        finally:
            os.unlink(out.name)
        log.write(ran.stdout)
        log.flush()
        return ran

    with tempfile.TemporaryDirectory() as work:
        log_path = os.path.join(work, "log")
        with open(log_path, "w") as log:
            made = subprocess.run([cpack, "--config", os.path.join(build, "CPackSourceConfig.cmake"),
                                   "-B", os.path.join(work, "source")], stdout=log, stderr=subprocess.STDOUT,
                                  check=False)
        tarball = os.path.join(work, "source", f"velmor-{version}-Source.tar.gz")
        if made.returncode != 0 or not os.path.exists(tarball):
            print(open(log_path).read())
            print("cpack made no source package")
            return 1

        def unpack(place):
            os.mkdir(os.path.join(work, place))
            subprocess.run(["tar", "-C", os.path.join(work, place), "-xzf", tarball], check=True)
            return os.path.join(work, place, f"velmor-{version}-Source")

        failures = []
        sums = {}
        log = open(log_path, "w")

        # The release: each package of the matrix as its job builds it, in
        # one checkout; then the publish job's SHA256SUMS on their sums.
        checkout = unpack("release")
        for entry in matrix:
            env = dict(base_env, GITHUB_REF_NAME=f"v{version}")
            github_env = os.path.join(work, f"github_env_{entry['package']}")
            open(github_env, "w").close()
            env["GITHUB_ENV"] = github_env
            for job_id, _, step, shell in run_steps(workflow):
                if job_id != "packages" or re.search(r"\bapt(-get)?\b", step["run"]):
                    continue
                script = re.sub(r"\$\{\{\s*matrix\.([\w-]+)\s*\}\}", lambda m: str(entry[m.group(1)]),
                                step["run"])
                if "${{" in script:
                    failures.append(f"{step_name(job_id, step)}: an expression this replay cannot stand in for")
                    break
                ran = bash(script, checkout, env, ["-eo", "pipefail"] if shell == "bash" else ["-e"], log)
                if ran.returncode != 0:
                    failures.append(f"{entry['package']}, {step_name(job_id, step)}: exit status "
                                    f"{ran.returncode}")
                    break
                with open(github_env) as written:
                    for line in written:
                        name, _, value = line.rstrip("\n").partition("=")
                        if name:
                            env[name] = value
        dist = os.path.join(checkout, "dist")
        for job_id, _, step, shell in run_steps(workflow):
            if job_id == "publish" and step.get("name") == "SHA256SUMS" and not failures:
                ran = bash(step["run"], os.path.join(checkout, step.get("working-directory", ".")), base_env,
                           ["-eo", "pipefail"], log)
                if ran.returncode != 0:
                    failures.append(f"publish, SHA256SUMS: exit status {ran.returncode}")
        if not failures:
            with open(os.path.join(dist, "SHA256SUMS")) as listed:
                sums["release.yml"] = dict(reversed(line.split()) for line in listed if line.strip())

        # docs/packaging.md's recipe, in a directory of another name.
        checkout = unpack("the recipe's way")
        ran = bash(recipe, checkout, base_env, ["-e"], log)
        if ran.returncode != 0:
            failures.append(f"docs/packaging.md's recipe: exit status {ran.returncode}")
        else:
            sums["docs/packaging.md"] = {os.path.basename(found.group(2)): found.group(1)
                                 for found in re.finditer(r"^([0-9a-f]{64})  (\S+)$", ran.stdout, re.M)}
        log.close()
        if failures:
            print(open(log_path).read()[-6000:])
    want = sorted([f"velmor-{version}-Linux.tar.gz", f"velmor_{version}_amd64.deb", f"velmor-{version}-win64.zip"])
    for way, table in sums.items():
        print(f"{way}:")
        for name in sorted(table):
            print(f"  {table[name]}  {name}")
        if sorted(table) != want:
            failures.append(f"{way} gives sums of {sorted(table)}, want {want}")
    if len(sums) == 2 and sums["release.yml"] != sums["docs/packaging.md"]:
        failures.append("the sums differ")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    commands = {"shellcheck": shellcheck, "windows-run": windows_run, "release": release, "rebuild": rebuild}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        print(__doc__)
        return 2
    return commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
