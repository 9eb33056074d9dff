// Tasks: small units of repeated work, and the lists that run them.
//
// A list runs its tasks once per pass, in the order they were added. The
// event pump runs passes with phase 0 and frame drawing with phase 1. Main
// thread only.
#pragma once

#include <list>
#include <vector>

class TTask {
 public:
  virtual ~TTask() = default;
  // Whether the task takes part in a pass of the given phase.
  virtual bool IsReady(int phase);
  // Whether the task has work for every pass the event pump can run, so that
  // the pump should not sleep between frames while it lasts.
  virtual bool HasIdleWork() const { return false; }
  // One step. Returning false means finished: the list unlinks and deletes it.
  virtual bool Run() = 0;
};

// Owns its tasks: a task is deleted when it finishes, when the list is
// cleared or destroyed. Tasks may add, remove and clear from inside a pass;
// removals and deletions then wait until the pass ends.
class TTaskList {
 public:
  TTaskList() = default;
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;
  ~TTaskList();

  // Takes ownership. A task added during a pass runs in that same pass.
  void Add(TTask* task);
  // Takes a task out without deleting it (ownership returns to the caller).
  // False when the task is not in the list.
  bool Remove(TTask* task);
  // Deletes every task (at the end of the pass when called from inside one).
  void Clear();
  // One pass over the ready tasks. A nested call from inside a pass does nothing.
  void Run(int phase);

  bool IsEmpty() const { return mTasks.empty(); }
  bool HasIdleWork() const;
  bool Contains(const TTask* task) const;

 private:
  bool mRunning = false;
  std::list<TTask*> mTasks;
  std::vector<TTask*> mToRemove;
  std::vector<TTask*> mToDelete;
};
