#include "Platform/CallCancel.h"

namespace CallCancel {
namespace {
thread_local const std::atomic<bool>* t_flag = nullptr;
} // namespace

const std::atomic<bool>* current() { return t_flag; }

Scope::Scope(const std::atomic<bool>* flag)
    : m_previous(t_flag)
{
    t_flag = flag;
}

Scope::~Scope() { t_flag = m_previous; }

} // namespace CallCancel
