#pragma once
#include <string>
#include <vector>

// Files and folders of the lab's drive C:.

// The folder that holds the test program, remedex.exe and the helper programs.
std::string labBinFolder();
std::string labProgram(const char* fileName);

// A fresh folder under C:\lab\tmp, removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void removeTree(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// The file's lines without their CR LF ends.
std::vector<std::string> readLines(const std::string& path);
