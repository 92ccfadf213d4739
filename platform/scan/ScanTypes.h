#pragma once
// What the scanner layer hands to the dialogs: the scanners found, and each option of an open
// scanner as data (the scanner's setup and parameter dialogs are built from it).

#include <cstdint>
#include <string>
#include <vector>

struct ScanDeviceInfo {
    std::string name; // the backend's device name, used to open it
    std::string vendor;
    std::string model;
    std::string type;
};

enum class ScanOptionType { Bool, Int, Fixed, String, Button, Group };
enum class ScanOptionUnit { None, Pixel, Bit, Millimetre, Dpi, Percent, Microsecond };
enum class ScanConstraint { None, Range, NumberList, StringList };

struct ScanOption {
    int index = 0;
    std::string name;  // the backend's key ("resolution", "mode"); empty for groups
    std::string title; // the text to show
    std::string description;
    ScanOptionType type = ScanOptionType::Int;
    ScanOptionUnit unit = ScanOptionUnit::None;
    int count = 1; // number of values of a numeric option
    bool active = true;
    bool settable = true;
    bool automatic = false; // can be set to automatic
    bool advanced = false;
    ScanConstraint constraint = ScanConstraint::None;
    double minimum = 0, maximum = 0, quantum = 0;
    std::vector<double> numbers;      // the allowed numbers of a NumberList
    std::vector<std::string> strings; // the allowed texts of a StringList
    // The current value (active options only): `values` for Bool/Int/Fixed, `text` for String.
    std::vector<double> values;
    std::string text;
};

// A value to set: numbers for Bool/Int/Fixed options (one per value), text for String options.
struct ScanOptionValue {
    std::vector<double> numbers;
    std::string text;
    static ScanOptionValue Number(double v) { return {{v}, {}}; }
    static ScanOptionValue Text(std::string t) { return {{}, std::move(t)}; }
};

struct ScanOptionResult {
    bool ok = false;
    bool inexact = false;       // the scanner rounded the value
    bool reloadOptions = false; // other options changed (their state or range): read them again
};

enum class ScanStatus {
    Ok,        // the picture is at the scan file
    Cancelled, // setup cancelled, no document, or cancelled at the scanner: no file
    Failed,    // scanner or file error: no file
};

// Codes returned by CImgScan's methods (the dialogs ignore them, tests do not).
enum ScanResultCode : std::int32_t {
    SCAN_OK = 0,
    SCAN_NO_SCANNER = 1,
    SCAN_NO_SESSION = 2,
    SCAN_NO_FILE_NAME = 3,
    SCAN_CANCELLED = 4,
    SCAN_FAILED = 5,
};

// The option named `name` in `options`, or null.
const ScanOption* FindScanOption(const std::vector<ScanOption>& options, const std::string& name);
