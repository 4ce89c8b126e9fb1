#pragma once
// The private folder of one lock job inside the work folder temp/.
//
// Every job that runs at the same time, whether in this process, in another
// sarvane-cli or in the window, must have work files that nobody else
// touches: two jobs sharing temp/input.pdf wrote each other's documents into
// the output folder and emptied each other's files. So each job gets
// temp/job-<pid>-<n>/ (mode 0700) holding its work file input.pdf and the
// files written to replace it. The job removes its folder when it ends. While
// the folder is in use its owner holds an exclusive flock on it; a folder
// whose lock is free was left by a run that was killed, and a later start
// removes it. The pid in the name only keeps names apart: a process id says
// nothing across PID namespaces (containers, sandboxes) sharing one home.
#include <string>

namespace sarvane::app {

class JobFolder {
 public:
  // Makes a new folder under a name no other job uses. IsOpen tells whether
  // that worked.
  JobFolder();
  // Removes the folder and what it holds unless Keep was called.
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  bool IsOpen() const { return !path_.empty(); }
  // With a trailing "/"; empty when the folder could not be made.
  const std::string& Path() const { return path_; }
  std::string WorkFileName() const;  // input.pdf in the folder

  // Leaves the folder for after this object (its lock is then free, so a
  // later start removes it).
  void Keep() { keep_ = true; }
  bool Kept() const { return keep_; }
  // Removes the folder and what it holds now, kept or not.
  void Remove();

 private:
  void Unlock();

  std::string path_;
  int lock_ = -1;  // the folder, open and flocked
  bool keep_ = false;
};

// Removes the job folders in the work folder whose lock is free: their jobs
// have ended. Folders of running jobs, in any process, are left alone.
// Returns how many were removed.
int CleanStaleJobFolders();

}  // namespace sarvane::app
