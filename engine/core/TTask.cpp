#include "engine/core/TTask.h"

#include <algorithm>

namespace {

bool Queued(const std::vector<TTask*>& queue, const TTask* task) {
  return std::find(queue.begin(), queue.end(), task) != queue.end();
}

// Queues a task at most once, so a second Clear in one pass cannot delete twice.
void QueueOnce(std::vector<TTask*>& queue, TTask* task) {
  if (!Queued(queue, task)) queue.push_back(task);
}

}  // namespace

bool TTask::IsReady(int) {
  return true;
}

TTaskList::~TTaskList() {
  mRunning = false;
  Clear();
}

void TTaskList::Add(TTask* task) {
  if (task) mTasks.push_back(task);
}

bool TTaskList::Contains(const TTask* task) const {
  return std::find(mTasks.begin(), mTasks.end(), task) != mTasks.end();
}

bool TTaskList::Remove(TTask* task) {
  if (!Contains(task)) return false;
  if (mRunning)
    QueueOnce(mToRemove, task);
  else
    mTasks.remove(task);
  return true;
}

void TTaskList::Clear() {
  if (mRunning) {
    for (TTask* task : mTasks) {
      QueueOnce(mToRemove, task);
      QueueOnce(mToDelete, task);
    }
    return;
  }
  // Move everything out first: a task's destructor may touch this list.
  std::list<TTask*> tasks;
  tasks.swap(mTasks);
  std::vector<TTask*> removed, doomed;
  removed.swap(mToRemove);
  doomed.swap(mToDelete);
  for (TTask* task : tasks)
    if (!Queued(removed, task) && !Queued(doomed, task)) delete task;
  for (TTask* task : doomed) delete task;
}

bool TTaskList::HasIdleWork() const {
  for (const TTask* task : mTasks)
    if (task->HasIdleWork()) return true;
  return false;
}

void TTaskList::Run(int phase) {
  if (mRunning) return;
  mRunning = true;
  // Nothing is erased from mTasks during the pass except the task that just
  // finished, so the iterator stays valid across Run(); the next element is
  // taken after the step so that tasks appended by it are reached.
  for (auto it = mTasks.begin(); it != mTasks.end();) {
    TTask* task = *it;
    if (Queued(mToRemove, task) || !task->IsReady(phase) || task->Run()) {
      ++it;
      continue;
    }
    it = mTasks.erase(it);
    std::erase(mToDelete, task);
    std::erase(mToRemove, task);
    delete task;
  }
  mRunning = false;
  std::vector<TTask*> removed, doomed;
  removed.swap(mToRemove);
  doomed.swap(mToDelete);
  for (TTask* task : removed) mTasks.remove(task);
  for (TTask* task : doomed) delete task;
}
