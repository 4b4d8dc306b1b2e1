// Runs a piece of a test on a thread that file permissions bind, also when
// the tests run as root: the thread (and every tool it starts) gives up
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH, so a file of mode 000 can't be
// read there. The rest of the test program keeps its rights.
#pragma once

#include <QThread>

#include <functional>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ReadLimits {

// False when the thread could not give its rights up.
inline bool withoutReadOverride(const std::function<void()>& fn)
{
    bool ok = false;
    QThread* t = QThread::create([&] {
        if (::geteuid() == 0) {
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
                if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
                    return;
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2]{};
            if (::syscall(SYS_capget, &header, data) != 0)
                return;
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
                const unsigned bit = 1u << (cap % 32);
                data[cap / 32].effective &= ~bit;
                data[cap / 32].permitted &= ~bit;
                data[cap / 32].inheritable &= ~bit;
            }
            if (::syscall(SYS_capset, &header, data) != 0)
                return;
        }
        ok = true;
        fn();
    });
    t->start();
    t->wait();
    delete t;
    return ok;
}

} // namespace ReadLimits
