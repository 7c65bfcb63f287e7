#pragma once
// Where the seed documents come from, and the controller that the store and the downlink
// handler need while seeds are made and inputs run.
#include "fuzz/Fuzz.h"
#include "app/ControllerLink.h"
#include <initializer_list>

// The user name, no answers kept, and a message-only window whose message boxes are freed.
class SeedController : public CControllerLink
{
public:
    explicit SeedController(LPCTSTR user);
    virtual ~SeedController();

    virtual CString GetUser() { return m_user; }
    virtual void OnServerResult(CReliableResponse*) {}
    virtual HWND GetMessageWindow() { return m_hWnd; }

    void SetUser(LPCTSTR user) { m_user = user; }
    // Frees the message boxes posted so far; returns how many there were.
    int DrainMessages();

private:
    CString m_user;
    HWND m_hWnd;
};

// The time the generated seeds are dated by, and the clock of the readers that date
// records: the outcome of an input does not depend on the day it runs.
const __int64 kSeedTime = 1700000000;

// A file, or every file of a folder, as seeds named "file/<name>".
void LoadSeeds(const std::wstring& path, std::vector<Seed>& out);
// Documents made by the program's writers, named "gen/<name>".
void GenerateSeeds(FuzzContext& context);
// The seeds whose names match one of the patterns ("file/*", "*.xml", an exact name).
std::vector<const Seed*> SeedsNamed(const FuzzContext& context, std::initializer_list<const char*> patterns);
