/*
 * Reads the status file word by word; the key includes the colon, so "VmRSS" matches only the word
 * "VmRSS:".
 */
#include "Process.h"

#include <fstream>

double StatusField(pid_t pid, const std::string &name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = name + ":";
    std::string word;
    while (status >> word) {
        double value;
        if (word == key && status >> value)
            return value;
    }
    return -1;
}
