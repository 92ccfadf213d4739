#pragma once
// CDcmConverter: the image store's worker. It writes a picture as a new Secondary Capture DICOM
// file (pixels written once, never rewritten), reads pictures back, and records, undoes, redoes,
// replays and saves the picture's edit history, which lives in private elements of group 0021 of
// the same file. A caller creates one for an operation (the editor keeps one for its lifetime).
//
// Return codes (StoreResult): 0 success, 1 missing input, nothing to undo or redo, or a failed file step,
// 2 the save limit reached, 3 the action limit reached. Failures print one diagnostic line
// through StorePrint. An empty path or a null pointer counts as a missing input.
//
// The fixed temporary files "Cdib_t.bmp", "./dcm_t.bmp" and "DealInfo_t.dcm" live in the working
// directory, so conversions, reads and history writes must not run at the same time.
#include "imagestore/PicActions.h"
#include "imagestore/StoreResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDib;

// Texts of the header's identity elements. Every caller passes "aa", "bb", "cc", so the file holds
// no patient identity: PatientsName "bb", PatientsBirthDate "aa", the rest empty.
struct DcmPicInfo {
    DcmPicInfo(std::uint32_t studyId, std::uint32_t imageId, std::uint32_t patientId, int reserved,
               const std::string& text1, const std::string& text2, const std::string& text3);
    std::string StudyInstanceUID;
    std::string SeriesInstanceUID;
    std::string PatientsName;
    std::string PatientID;
    std::string PatientsBirthDate;
    std::string PatientsSex;
    std::string Unused;
};

// Pixels read from a bitmap file: rows in file order, no padding, RGB for colour.
struct PicPixelInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t size = 0; // bytes of pixel data
    std::uint16_t bitCount = 0;
    std::vector<std::uint8_t> data;
};

class CDcmConverter {
public:
    CDcmConverter();
    ~CDcmConverter();
    CDcmConverter(const CDcmConverter&) = delete;
    CDcmConverter& operator=(const CDcmConverter&) = delete;

    // Writing a new picture file. Only non-empty 8-bit and 24-bit pictures are written.
    int convertCdib2Dcm(const CDib* picDib, const std::string& strOutDcmFile, std::uint32_t studyId,
                        std::uint32_t imageId, std::uint32_t patientId, int reserved,
                        const std::string& text1, const std::string& text2, const std::string& text3);
    // inputType 2: a BMP file. The file is written only with its pixels.
    int convertFile2Dcm(const std::string& strInFile, int inputType, const std::string& strOutDcmFile);
    int getBmpPixelData(const std::string& strBmpFile, PicPixelInfo* pstPicInfo);

    // Reading. Without a history the picture shows every saved edit; with one it holds the stored
    // pixels and the history the file's saves. A missing or unrenderable file gives an empty picture.
    int ReadDcmFile(CDib* picDib, const std::string& strInDcmFile, PicActions* pstPicSave);
    int ConvertDcm2Cdib(CDib* picDib, const std::string& strInDcmFile, PicActions* pstPicSave);

    // History elements of the file.
    int insertDealInfo(const std::string& strInDcmFile, const PicActions* pstPicSave);
    int readDealInfo(const std::string& strInDcmFile, PicActions* pstPicSave);

    // History operations.
    int doPicAction(CDib* picDib, PicActions* pstPicSave, const PicAction* action);
    int undoPicAction(CDib* picDib, PicActions* pstPicSave);
    int redoPicAction(CDib* picDib, PicActions* pstPicSave);
    int JudgeNextRedo(const PicActions* pstPicSave);
    std::uint32_t GetCurrentSaveNum(const PicActions* pstActions);
    std::uint32_t GetCurrentActionNum(const PicActions* pstActions);
    int ImplementAction(CDib* picDib, const PicActions* pstPicaction);
    int ImplementOneAction(CDib* picDib, const PicAction* action);
    int SaveDcmFile(const std::string& strInDcmFile, PicActions* pstSave);

    int addAction(PicActions* pstPicSave, const PicAction* action);
    int UndoAction(PicActions* pstPicSave);
    // kind: 1 a whole save redone, 2 one action redone.
    int RedoAction(PicActions* pstPicSave, int* kind);
    int doSave(PicActions* pstPicSave);
    int doPicSave(PicActions* pstPicSave);

    // The Instance Number the next conversion writes.
    std::uint32_t GetInstanceCounter() const { return m_instanceCounter; }

private:
    struct Impl; // the toolkit's objects and settings
    std::unique_ptr<Impl> m_impl;
    int m_defaultBitCount = 3; // used when a bit count lies outside 1 to 32
    std::uint32_t m_instanceCounter = 0;
    int m_burnedIn = 1;
    char m_documentTitle[20] = "Orvex Dcm Pic";
    std::optional<DcmPicInfo> m_dcmPicInfo; // present only during a conversion
    std::unique_ptr<PicPixelInfo> pstPicInfo;
};
