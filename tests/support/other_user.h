// Checks of what a user may not do (replace a read-only file, make a file in a read-only
// folder) need a user whom the permissions bind, and root's rights pass them all. Run as
// another user, a test does its work itself; run as root, RunAsOtherUser does the work in a
// forked copy of the test that has become "nobody" (supplementary groups, group and user
// given up) and hands back what the work answered. GiveToOtherUser first makes the test's
// folder that user's own, so the permission bits, not the owner, are what refuse.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct OtherUser {
    uid_t uid;
    gid_t gid;
};

// Ourselves when we are not root, else "nobody"; nothing when root finds no such user.
inline std::optional<OtherUser> FindOtherUser() {
    if (geteuid() != 0) return OtherUser{geteuid(), getegid()};
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0) return std::nullopt;
    return OtherUser{nobody->pw_uid, nobody->pw_gid};
}

// The folder and everything below it (links themselves, not what they name) given to the
// user; nothing to do when the test is that user already. A file with a second name keeps
// its owner, as its other name may lie outside the folder: an installation's programs are
// hard links to the built ones, which the user may run but must never own.
inline void GiveToOtherUser(const OtherUser& user, const std::filesystem::path& folder) {
    if (geteuid() != 0) return;
    lchown(folder.c_str(), user.uid, user.gid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) != 0) continue;
        if (!S_ISDIR(status.st_mode) && status.st_nlink > 1) continue;
        lchown(entry.path().c_str(), user.uid, user.gid);
    }
}

// The records a work put in its answer, each ended by the byte '\x1e', which no output of
// the tool holds.
inline std::vector<std::string> AnswerRecords(const std::string& answers) {
    std::vector<std::string> records;
    size_t from = 0;
    for (size_t end; (end = answers.find('\x1e', from)) != std::string::npos; from = end + 1)
        records.push_back(answers.substr(from, end - from));
    if (from < answers.size()) records.push_back(answers.substr(from));
    return records;
}

// What work answered, done as the user. Nothing, with the reason in why, when root could not
// become that user; a forked copy that ended without answering answers so in words.
inline std::optional<std::string>
RunAsOtherUser(const OtherUser& user, const std::function<std::string()>& work, std::string& why) {
    if (geteuid() != 0) return work();
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child < 0) {
        why = std::string("no forked copy: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        const bool became =
            setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
        const std::string answer =
            became ? work()
                   : std::string("root cannot become another user here: ") + std::strerror(errno);
        for (size_t done = 0; done < answer.size();) {
            const ssize_t n = write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        _exit(became ? 0 : 1);
    }
    close(channel[1]);
    std::string answer;
    char block[4096];
    for (ssize_t n; (n = read(channel[0], block, sizeof block)) > 0;)
        answer.append(block, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        why = answer;
        return std::nullopt;
    }
    if (!WIFEXITED(status)) return "the work done as another user ended by a signal";
    return answer;
}

} // namespace test_support
