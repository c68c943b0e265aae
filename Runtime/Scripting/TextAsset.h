#pragma once

#include "Runtime/BaseClasses/LabelledString.h"
#include "Runtime/BaseClasses/NamedObject.h"

#include <string_view>

// A block of text read from an asset file, with the path it was imported from. Base of the
// asset classes whose meaning is a text (scripts, shaders).
class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode);
    ~TextAsset() override;

    // A text asset needs no work after loading.
    void AfterLoad(int mode) override;

    // Stores the text. Unless keepAsIs, text the managed runtime could not carry as a string
    // (not UTF-8 up to its first NUL) keeps only its bytes 0 to 126. Always true.
    virtual bool SetScript(std::string_view script, bool keepAsIs);
    virtual bool SetScriptText(std::string_view script);
    // The name the text defines; a shared empty string for plain text.
    virtual const LabelledString& GetScriptClassName() const;

    const LabelledString& GetScript() const { return m_Script; }
    const LabelledString& GetPathName() const { return m_PathName; }
    void SetPathName(std::string_view pathName) { m_PathName.assign(pathName.data(), pathName.size()); }

protected:
    LabelledString m_Script;
    LabelledString m_PathName;
};

// True when the text up to its first NUL byte is well-formed UTF-8 (what the managed runtime
// accepts when it makes a string of it).
bool IsTextConvertibleToScriptingString(std::string_view text);

void RegisterTextAssetClass();
void RegisterTextAssetCallbacks();
