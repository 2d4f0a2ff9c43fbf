#pragma once
// Limits the size of files this process may write, for the life of the object, so that a
// write fails part-way ("File too large") whoever runs the test, root included.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit limit = m_old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_old_handler);
  }

private:
  rlimit m_old{};
  void (*m_old_handler)(int);
};
