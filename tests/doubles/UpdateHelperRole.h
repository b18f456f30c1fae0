#pragma once

namespace vantoro::testing {

// The transport double started as the update helper: "--verify-update" or
// "--install-update" and the plan's path. The files it reads and writes are
// under $HOME, the one place the application tells it of:
//
//   update-helper.log          one JSON line per start:
//                              {"role","arguments","environment","stdin","stdout","stderr","sessionLeader","pid","plan"}
//                              ("plan" is "ok" or why the plan and update.zip disagree), then for
//                              the installer {"role":"install","installed":true,"started":<pid>} or
//                              {"role":"install","failed":"<why>"}
//   update-helper.verify-status   the status a verify step with a sound plan exits with (default 0)
//   update-helper.verify-gate     while it exists, a verify step with a sound plan waits (60 s at most)
//                              before it answers, so a test can act while an install is under way
//   update-helper.environment     "NAME=value" lines the installed application is started with, beside
//                              the three it was given
//
// The verify step exits 3 when the plan does not describe update.zip. The
// installer checks the same, waits for "parentPID" to end, unpacks update.zip
// (which holds "Vantoro.app/") with /usr/bin/unzip into a new directory,
// puts it in place of $HOME/Applications/Vantoro.app (the new directory
// exists before the old one goes, so the bundle's inode changes), removes
// the old one and starts the new Contents/MacOS/VantoroMac in its own
// session. Answers the process's exit status.
int runUpdateHelperRole(int argc, char** argv, char** environment);

}  // namespace vantoro::testing
