/*
 * Turns shader text into a parse tree by recursive descent, taking tokens from a scanner one at a
 * time. ParseShaderText makes one parser per text and runs it once; the grammar functions fill
 * their part of the tree and return false once the parse has failed. Settings live on a stack of
 * records that Category, SubShader and Pass blocks copy on entry and drop on exit, so inner blocks
 * inherit outer settings. Program blocks wait in separate slots until the enclosing pass collects
 * them. Some mistakes are recorded without stopping the parse, so a returned tree does not prove
 * an error-free text.
 */
#include "External/shaderlang/ShaderParser.h"

#include "External/shaderlang/ShaderErrors.h"
#include "External/shaderlang/ShaderScanner.h"
#include "External/shaderlang/ShaderTags.h"
#include "External/shaderlang/ValidateChannelBinding.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

// Cleared when a parse starts and set once the shader's name string is read, so afterwards it
// still holds that name, or is empty if the text failed earlier. It is one variable for the whole
// process, so parses must not overlap.
std::string CurrentShaderName;

namespace ShaderLang
{
// True when a subprogram labelled with platform is to be dropped for this renderer. Renderer 5
// drops every labelled subprogram, and numbers without a case drop none.
bool SkipSubProgramForRenderer(const std::string& platform, int renderer)
{
    const char* required = nullptr;
    switch (renderer)
    {
    case 0: required = "opengl"; break;
    case 1: required = "d3d9"; break;
    case 2: required = "d3d11"; break;
    case 3: required = "ps3"; break;
    case 5: return true;
    case 6: required = "xbox360"; break;
    case 8: required = "gles "; break; // the blank keeps "glesdesktop " out
    case 9: required = "flash"; break;
    case 10: required = "glesdesktop "; break;
    default: return false;
    }
    // This is a substring search, so the label may contain more than the required word. For
    // renderer 8, "glesdesktop " has a d after "gles", so "gles " is not found and the subprogram
    // is skipped.
    return platform.find(required) == std::string::npos;
}

namespace
{
// Stack entries an LALR parse of this grammar holds for each open construct; only Category
// nests without bound, and the count keeps such nesting well inside the native stack.
constexpr int kShaderEntries = 6;
// A SubProgram inside Program, Pass and SubShader holds 6 + 4 * 4 = 22 entries, and every Category
// around it adds 4 more.
constexpr int kBlockEntries = 4;

int SaturateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The constant is 2 to the power of 31. INT_MAX itself has no exact float, so this is the
    // first float that no longer fits, hence the >=.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

std::string ToUpperCopy(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = ToUpper(c);
    return upper;
}

int PropertyID(std::string_view name)
{
    // Init takes a C string and a string_view need not end in a null character, so the name goes
    // through a temporary string.
    FastPropertyName id;
    id.Init(std::string(name).c_str());
    return id.index;
}

// This list must match the cases of ParseStateCommand. A kind missing here ends the run of
// commands and makes the caller report a syntax error; a kind listed only here fails in that
// switch.
bool IsStateCommand(int kind)
{
    switch (kind)
    {
    case kTokenTags:
    case kTokenLOD:
    case kTokenName:
    case kTokenZTest:
    case kTokenZWrite:
    case kTokenAlphaTest:
    case kTokenAlphaToMask:
    case kTokenCull:
    case kTokenBlend:
    case kTokenBlendOp:
    case kTokenColorMask:
    case kTokenOffset:
    case kTokenLighting:
    case kTokenSeparateSpecular:
    case kTokenColor:
    case kTokenColorMaterial:
    case kTokenMaterial:
    case kTokenFog:
    case kTokenBindChannels:
    case kTokenProgram:
        return true;
    default:
        return false;
    }
}

// ParsePass relies on this test: it treats whatever is neither Pass nor GrabPass as UsePass.
bool IsPassStart(int kind) { return kind == kTokenPass || kind == kTokenUsePass || kind == kTokenGrabPass; }

// The working state of one parse: recursive descent over the grammar with one token of
// lookahead, read only when a decision needs it. Category blocks, the only construct that nests
// without bound, are handled by a loop, so the native stack depth stays fixed.
class ShaderTextParser
{
public:
    ShaderTextParser(const char* text, size_t length, int renderer, ShaderErrors& errors)
        : m_Scanner(text, length, errors), m_Errors(errors), m_Renderer(renderer)
    {
        // The bottom record holds the defaults. Pops are paired with pushes, so it stays for the
        // whole parse and Top always has an element.
        m_States.push_back(ParserShaderState::CreateDefault());
    }

    // Meant to be called once, because it moves the result out. On failure the partly built tree
    // is discarded, and only the recorded diagnostics tell what happened.
    std::unique_ptr<ParserShader> Run()
    {
        m_Result = std::make_unique<ParserShader>();
        if (!ParseShader())
            return nullptr;
        return std::move(m_Result);
    }

private:
    // Tokens.
    const ShaderToken& Peek()
    {
        // The reference returned is to m_Lookahead itself, so the next token read after a Take
        // overwrites it. Code that needs a token for longer uses the copy that Take returns.
        if (!m_HasLookahead)
        {
            m_Lookahead = m_Scanner.Next();
            m_HasLookahead = true;
        }
        return m_Lookahead;
    }
    ShaderToken Take()
    {
        Peek();
        m_HasLookahead = false;
        return m_Lookahead;
    }
    bool Accept(int kind)
    {
        if (Peek().kind != kind)
            return false;
        Take();
        return true;
    }
    // The optional token is written only on a match; on a mismatch the parse has failed and
    // nothing is consumed.
    bool Expect(int kind, ShaderToken* token = nullptr)
    {
        if (Peek().kind != kind)
            return SyntaxError();
        ShaderToken taken = Take();
        if (token != nullptr)
            *token = taken;
        return true;
    }
    bool ExpectString(std::string& text)
    {
        ShaderToken token;
        if (!Expect(kTokenString, &token))
            return false;
        text.assign(token.text);
        return true;
    }
    bool ExpectNumber(float& number)
    {
        ShaderToken token;
        if (!Expect(kTokenNumber, &token))
            return false;
        number = token.number;
        return true;
    }
    bool ExpectValue(int kind, int& value)
    {
        ShaderToken token;
        if (!Expect(kind, &token))
            return false;
        value = token.value;
        return true;
    }

    // Failures: only the first is recorded, and the parse stops there.
    bool Fail(const char* what)
    {
        // The callers all unwind after a failure, and the flag keeps a further Fail on the way out
        // from adding a second record.
        if (!m_Failed)
        {
            m_Failed = true;
            m_Errors.AddShaderError(std::string("Parse error: ") + what, m_Scanner.GetLine(), false, false);
        }
        return false;
    }
    bool SyntaxError() { return Fail("syntax error"); }
    // Reaching kParserStackLimit exactly is still allowed. Leave must return the same number when
    // the construct closes; failing paths skip it because the parser is not used again.
    bool Enter(int entries)
    {
        m_StackEntries += entries;
        if (m_StackEntries > kParserStackLimit)
            return Fail("memory exhausted");
        return true;
    }
    void Leave(int entries) { m_StackEntries -= entries; }
    // Unlike Fail, this lets the parse go on. The record still counts as an error, so
    // CreateShaderFromText builds nothing from the tree.
    void AddError(const std::string& message) { m_Errors.AddShaderError(message, m_Scanner.GetLine(), false, false); }

    // State records.
    ParserShaderState& Top() { return m_States.back(); }
    void PushState()
    {
        // The copy is completed before push_back, which may reallocate the vector. For the same
        // reason a reference from Top must not be used after a push.
        ParserShaderState copy = m_States.back();
        m_States.push_back(std::move(copy));
    }
    void PopState() { m_States.pop_back(); }

    // Functions for a construct with a keyword take that keyword themselves, as the caller has
    // only peeked at it; value readers such as ParseSwitch, ParseValue and ParseColor start after
    // it. A false result always goes back to Fail, so callers just return false.
    bool ParseShader();
    bool ParseProperties();
    bool ParsePropertyLine();
    bool ParseNumberTuple(float values[4]);
    bool ParseTextureOptions(ParserTextureDefault& texture);
    bool ParseBody();
    bool ParseFallback();
    bool ParseDependency();
    bool ParseSubShader();
    bool ParsePass(std::vector<std::unique_ptr<ParserBasePass>>& passes);
    bool ParseNormalPass(std::vector<std::unique_ptr<ParserBasePass>>& passes);
    bool ParseGrabPass(std::vector<std::unique_ptr<ParserBasePass>>& passes);
    bool ParseTextureStage(std::vector<ParserTextureStage>& stages);
    bool ParseCombine(CombinerWord& word);
    bool ParseSourceTerm(int& source);
    bool ParseStateCommands();
    bool ParseStateCommand();
    bool ParseSwitch(bool& value);
    bool ParseValue(FloatVal& value);
    bool ParseColor(VectorVal& color);
    bool ParseTags(std::map<int, int>& tags);
    bool ParseMaterial();
    bool ParseFog();
    bool ParseBindChannels();
    bool ParseProgram();
    bool ParseSubProgram(ParserProgram& program);
    bool ParseSubProgramItem(ParserSubProgram* subProgram, bool& done);

    ShaderScanner m_Scanner;
    ShaderErrors& m_Errors;
    const int m_Renderer;
    ShaderToken m_Lookahead;
    bool m_HasLookahead = false;
    bool m_Failed = false;
    // The sum of the entries of the open constructs, raised by Enter and lowered by Leave.
    int m_StackEntries = 0;

    std::vector<ParserShaderState> m_States;
    // Filled by ParseProgram and moved into the pass when it closes; indexed like
    // ParserPass::programs, 1 for vertex and 2 for fragment.
    std::unique_ptr<ParserProgram> m_ProgramSlots[3];
    // True only while a subprogram for another renderer is being read; ParseSubProgram resets it,
    // since a subprogram without a platform label does not set it.
    bool m_SkipSubProgram = false;
    std::unique_ptr<ParserShader> m_Result;
};

bool ShaderTextParser::ParseShader()
{
    if (!Enter(kShaderEntries))
        return false;
    std::string name;
    if (!Expect(kTokenShader) || !ExpectString(name))
        return false;
    // Published before the rest is parsed, so it is already in place while the body is read.
    CurrentShaderName = name;
    m_Result->name = std::move(name);
    if (!Expect('{'))
        return false;
    // The Properties block is optional but has its place right after the opening brace; ParseBody
    // does not accept one later.
    if (Peek().kind == kTokenProperties && !ParseProperties())
        return false;
    if (!ParseBody())
        return false;
    // Nothing but blanks and comments may follow the shader.
    return Expect('}') && Expect(kTokenEnd);
}

bool ShaderTextParser::ParseProperties()
{
    Take();
    if (!Expect('{'))
        return false;
    // Whatever does not start with an identifier ends the list, and the Expect below reports it
    // unless it is the closing brace. An empty block is allowed.
    while (Peek().kind == kTokenIdentifier)
    {
        if (!ParsePropertyLine())
            return false;
    }
    return Expect('}');
}

// Reads "(a, b, c)" or "(a, b, c, d)". Three numbers leave the fourth at 1, so (1, 0, 0) gives 1,
// 0, 0, 1; a comma after the third must be followed by a number.
bool ShaderTextParser::ParseNumberTuple(float values[4])
{
    if (!Expect('(') || !ExpectNumber(values[0]) || !Expect(',') || !ExpectNumber(values[1]) || !Expect(',') ||
        !ExpectNumber(values[2]))
        return false;
    values[3] = 1.0f;
    if (Accept(',') && !ExpectNumber(values[3]))
        return false;
    return Expect(')');
}

// Reads one line of the form name ("description", kind) = default. The property joins the list
// only once the whole line has been read.
bool ShaderTextParser::ParsePropertyLine()
{
    ParserProperty property;
    property.name.assign(Take().text);
    if (!Expect('(') || !ExpectString(property.description) || !Expect(','))
        return false;

    const ShaderToken kind = Take();
    switch (kind.kind)
    {
    case kTokenColor:
    case kTokenVector:
        property.kind = kind.kind == kTokenColor ? ParserProperty::kColor : ParserProperty::kVector;
        if (!Expect(')') || !Expect('=') || !ParseNumberTuple(property.values))
            return false;
        break;
    case kTokenFloat:
        if (!Expect(')') || !Expect('='))
            return false;
        // A Float whose default is a tuple is stored as a vector: "= (1, 2, 3)" gives kind kVector
        // with values 1, 2, 3, 1.
        if (Peek().kind == '(')
        {
            property.kind = ParserProperty::kVector;
            if (!ParseNumberTuple(property.values))
                return false;
        }
        else
        {
            property.kind = ParserProperty::kFloat;
            if (!ExpectNumber(property.values[0]))
                return false;
        }
        break;
    case kTokenRange:
        property.kind = ParserProperty::kRange;
        // Text order differs from storage order: the limits come first and the default last, so
        // "Range(0, 10)) = 5" is stored as 5, 0, 10.
        if (!Expect('(') || !ExpectNumber(property.values[1]) || !Expect(',') || !ExpectNumber(property.values[2]) ||
            !Expect(')') || !Expect(')') || !Expect('=') || !ExpectNumber(property.values[0]))
            return false;
        break;
    case kTokenTextureDimension:
        property.kind = ParserProperty::kTexture;
        property.textureDefault.dimension = kind.value;
        if (!Expect(')') || !Expect('=') || !ExpectString(property.textureDefault.defaultTextureName))
            return false;
        // The option block in braces may be left out. Accept takes its opening brace, so
        // ParseTextureOptions starts at the first option.
        if (Accept('{') && !ParseTextureOptions(property.textureDefault))
            return false;
        break;
    default:
        return SyntaxError();
    }
    m_Result->properties.push_back(std::move(property));
    return true;
}

// Reads options in any order up to the closing brace; a repeated TexGen or Matrix replaces the
// earlier one. Lightmap and dimension words are accepted but change nothing.
bool ShaderTextParser::ParseTextureOptions(ParserTextureDefault& texture)
{
    for (;;)
    {
        // The kind is saved because Take and the reads that follow replace the lookahead token.
        const int kind = Peek().kind;
        if (kind == '}')
        {
            Take();
            return true;
        }
        Take();
        switch (kind)
        {
        case kTokenTexGen:
            if (!ExpectValue(kTokenTexGenMode, texture.texGenMode))
                return false;
            break;
        case kTokenMatrix:
        {
            ShaderToken name;
            if (!Expect(kTokenPropertyName, &name))
                return false;
            texture.matrixName.assign(name.text);
            break;
        }
        case kTokenLightmapMode:
        case kTokenTextureDimension: // the dimension of the kind word stays
            break;
        default:
            return SyntaxError();
        }
    }
}

// Reads SubShader, Fallback, Dependency and Category entries in one loop. An open Category is only
// a state record, its stack entries and a count in categoryDepth, so a subshader inside it
// inherits its settings and lands in the same flat list as the others.
bool ShaderTextParser::ParseBody()
{
    int categoryDepth = 0;
    for (;;)
    {
        switch (Peek().kind)
        {
        case kTokenCategory:
            Take();
            if (!Expect('{') || !Enter(kBlockEntries))
                return false;
            PushState();
            ++categoryDepth;
            // State commands are accepted only here, directly after a Category's opening brace.
            // One that follows a SubShader in the same Category ends the loop and becomes a syntax
            // error.
            if (!ParseStateCommands())
                return false;
            break;
        case kTokenSubShader:
            if (!ParseSubShader())
                return false;
            break;
        case kTokenFallback:
            if (!ParseFallback())
                return false;
            break;
        case kTokenDependency:
            if (!ParseDependency())
                return false;
            break;
        case '}':
            // At depth 0 the brace is left unread, because ParseShader expects it. At greater
            // depth it closes the innermost Category and restores the settings from before it.
            if (categoryDepth == 0)
                return true; // the shader's own brace
            Take();
            PopState();
            Leave(kBlockEntries);
            --categoryDepth;
            break;
        default:
            return true; // the caller reports what it expected
        }
    }
}

// Off only sets a flag, while a string sets the fallback name. A number after a comma is read and
// dropped.
bool ShaderTextParser::ParseFallback()
{
    Take();
    if (Accept(kTokenOff))
    {
        m_Result->fallbackOff = true;
        return true;
    }
    std::string name;
    if (!ExpectString(name))
        return false;
    m_Result->fallbackName = std::move(name);
    float ignored = 0.0f;
    if (Accept(',') && !ExpectNumber(ignored))
        return false;
    return true;
}

bool ShaderTextParser::ParseDependency()
{
    Take();
    std::string dependency, shader;
    if (!ExpectString(dependency) || !Expect('=') || !ExpectString(shader))
        return false;
    m_Result->dependencies.emplace_back(std::move(dependency), std::move(shader));
    return true;
}

bool ShaderTextParser::ParseSubShader()
{
    Take();
    if (!Expect('{') || !Enter(kBlockEntries))
        return false;
    // The subshader works on its own copy, so its settings reach its passes but not the next
    // subshader.
    PushState();
    auto subShader = std::make_unique<ParserSubShader>();
    // One or more groups of state commands and a pass; nothing may follow the last pass.
    do
    {
        // Commands may stand before any pass and act on the passes after them, since each Pass
        // copies the record as it is when the pass opens. At least one pass is required.
        if (!ParseStateCommands())
            return false;
        if (!IsPassStart(Peek().kind))
            return SyntaxError();
        if (!ParsePass(subShader->passes))
            return false;
    } while (Peek().kind != '}');
    Take();
    // Tags and LOD are read after the last pass, so commands between passes count too. This has to
    // happen before PopState destroys the record.
    subShader->tags = Top().tags;
    subShader->lod = Top().lod;
    PopState();
    Leave(kBlockEntries);
    m_Result->subShaders.push_back(std::move(subShader));
    return true;
}

bool ShaderTextParser::ParsePass(std::vector<std::unique_ptr<ParserBasePass>>& passes)
{
    switch (Peek().kind)
    {
    case kTokenPass:
        return ParseNormalPass(passes);
    case kTokenGrabPass:
        return ParseGrabPass(passes);
    default:
    {
        Take();
        auto usePass = std::make_unique<ParserUsePass>();
        if (!ExpectString(usePass->reference))
            return false;
        passes.push_back(std::move(usePass));
        return true;
    }
    }
}

// The order inside a pass is fixed: state commands, Program blocks among them, then SetTexture
// stages, then the closing brace. A state command after the first SetTexture is a syntax error.
bool ShaderTextParser::ParseNormalPass(std::vector<std::unique_ptr<ParserBasePass>>& passes)
{
    Take();
    if (!Expect('{') || !Enter(kBlockEntries))
        return false;
    PushState();
    // Emptying the slots drops programs written outside any pass, which would otherwise end up in
    // this one or be reported as duplicates.
    for (std::unique_ptr<ParserProgram>& slot : m_ProgramSlots)
        slot.reset();

    auto pass = std::make_unique<ParserPass>();
    if (!ParseStateCommands())
        return false;
    while (Peek().kind == kTokenSetTexture)
    {
        if (!ParseTextureStage(pass->textureStages))
            return false;
    }
    if (!Expect('}'))
        return false;

    // The record is copied whole before it is popped, so the pass keeps inherited settings as well
    // as its own.
    pass->state = Top();
    for (int i = 0; i < 3; ++i)
        pass->programs[i] = std::move(m_ProgramSlots[i]);
    PopState();
    Leave(kBlockEntries);
    passes.push_back(std::move(pass));
    return true;
}

// Does not touch the state stack: its name and tags are its own, and nothing is inherited from the
// subshader. Entries come in any order, and of several texture names the last one stays.
bool ShaderTextParser::ParseGrabPass(std::vector<std::unique_ptr<ParserBasePass>>& passes)
{
    Take();
    if (!Expect('{'))
        return false;
    auto grab = std::make_unique<ParserGrabPass>();
    for (;;)
    {
        switch (Peek().kind)
        {
        case kTokenString:
            grab->textureName.assign(Take().text);
            break;
        case kTokenName:
        {
            Take();
            std::string name;
            if (!ExpectString(name))
                return false;
            grab->name = ToUpperCopy(name);
            break;
        }
        case kTokenTags:
            if (!ParseTags(grab->tags))
                return false;
            break;
        case '}':
            Take();
            passes.push_back(std::move(grab));
            return true;
        default:
            return SyntaxError();
        }
    }
}

// Reads a property name and an optional block. Without the block, or without a Combine in it, the
// stage keeps its default combiners.
bool ShaderTextParser::ParseTextureStage(std::vector<ParserTextureStage>& stages)
{
    Take();
    ParserTextureStage stage;
    ShaderToken texture;
    if (!Expect(kTokenPropertyName, &texture))
        return false;
    stage.textureName = PropertyID(texture.text);

    if (Accept('{'))
    {
        if (!Enter(kBlockEntries))
            return false;
        for (bool done = false; !done;)
        {
            switch (Peek().kind)
            {
            case kTokenConstantColor:
                Take();
                if (!ParseColor(stage.constantColor))
                    return false;
                stage.hasConstantColor = true;
                break;
            case kTokenMatrix:
            {
                Take();
                ShaderToken matrix;
                if (!Expect(kTokenPropertyName, &matrix))
                    return false;
                stage.matrixName = PropertyID(matrix.text);
                break;
            }
            case kTokenCombine:
            {
                Take();
                CombinerWord color = 0;
                if (!ParseCombine(color))
                    return false;
                // One Combine sets both words. A second expression after a comma then replaces the
                // alpha word, which is marked with kCombinerAlphaArguments.
                stage.colorCombiner = color;
                stage.alphaCombiner = color;
                if (Accept(','))
                {
                    CombinerWord alpha = 0;
                    if (!ParseCombine(alpha))
                        return false;
                    stage.alphaCombiner = alpha | kCombinerAlphaArguments;
                }
                break;
            }
            case '}':
                Take();
                done = true;
                break;
            default:
                return SyntaxError();
            }
        }
        Leave(kBlockEntries);
    }
    stages.push_back(stage);
    return true;
}

// Reads a source word or "one - source". The latter is the same source number with the
// kCombinerSourceOneMinus bit set; the word one is not accepted without the minus.
bool ShaderTextParser::ParseSourceTerm(int& source)
{
    if (Accept(kTokenTexOne))
    {
        if (!Expect('-') || !ExpectValue(kTokenCombineSource, source))
            return false;
        source |= kCombinerSourceOneMinus;
        return true;
    }
    return ExpectValue(kTokenCombineSource, source);
}

// Reads one combiner expression and an optional Double or Quad into a single word. A lone source A
// keeps the replace operation with argB at 0.
bool ShaderTextParser::ParseCombine(CombinerWord& word)
{
    int argA = 0;
    if (!ParseSourceTerm(argA))
        return false;
    int operation = kCombinerReplace;
    int argB = 0;
    switch (Peek().kind)
    {
    case '*':
    {
        Take();
        int factor = 0;
        if (!ParseSourceTerm(factor))
            return false;
        // A * B + C has three sources but the word has two argument slots, so B is added to the
        // operation number: argA is A, the operation is kCombinerMultiplyAdd + B, and argB is C. A
        // minus right after the plus picks the signed form.
        if (Accept('+'))
        {
            operation = (Accept('-') ? kCombinerMultiplyAddSigned : kCombinerMultiplyAdd) + factor;
            if (!ParseSourceTerm(argB))
                return false;
        }
        else if (Accept('-'))
        {
            operation = kCombinerMultiplySubtract + factor;
            if (!ParseSourceTerm(argB))
                return false;
        }
        else
        {
            // Without a third source the factor fits the second slot, so A * B is a plain modulate
            // with argB = B.
            operation = kCombinerModulate;
            argB = factor;
        }
        break;
    }
    case '+':
        Take();
        // "A +- B" is add signed, while "A - B" is handled by the next case.
        operation = Accept('-') ? kCombinerAddSigned : kCombinerAdd;
        if (!ParseSourceTerm(argB))
            return false;
        break;
    case '-':
        Take();
        operation = kCombinerSubtract;
        if (!ParseSourceTerm(argB))
            return false;
        break;
    case kTokenDot3:
    case kTokenDot3RGBA:
        operation = Take().kind == kTokenDot3 ? kCombinerDot3 : kCombinerDot3RGBA;
        if (!ParseSourceTerm(argB))
            return false;
        break;
    case kTokenLerp:
    {
        Take();
        int by = 0;
        // The factor must be a plain source, as "one - source" is not accepted inside the
        // parentheses. It goes into the operation number, like the factor of a multiply-add.
        if (!Expect('(') || !ExpectValue(kTokenCombineSource, by) || !Expect(')'))
            return false;
        operation = kCombinerLerp + by;
        if (!ParseSourceTerm(argB))
            return false;
        break;
    }
    default:
        break;
    }
    // Double and Quad exclude each other; without either the result is scaled by 1.
    int scale = 1;
    if (Accept(kTokenDouble))
        scale = 2;
    else if (Accept(kTokenQuad))
        scale = 4;
    word = MakeCombinerWord(scale, argA, operation, argB);
    return true;
}

// Stops without an error at the first token that is not a state command and leaves it unread, so
// the caller decides whether it may stand there.
bool ShaderTextParser::ParseStateCommands()
{
    while (IsStateCommand(Peek().kind))
    {
        if (!ParseStateCommand())
            return false;
    }
    return true;
}

bool ShaderTextParser::ParseSwitch(bool& value)
{
    const ShaderToken token = Take();
    if (token.kind != kTokenOn && token.kind != kTokenOff)
        return SyntaxError();
    value = token.kind == kTokenOn;
    return true;
}

// Accepts a number or a property name. A number gets name -1, meaning no property; a property gets
// value 0 and its ID.
bool ShaderTextParser::ParseValue(FloatVal& value)
{
    const ShaderToken token = Take();
    if (token.kind == kTokenNumber)
        value = FloatVal(token.number, -1);
    else if (token.kind == kTokenPropertyName)
        value = FloatVal(0.0f, PropertyID(token.text));
    else
        return SyntaxError();
    return true;
}

// A colour is either one property name or a tuple whose components may each be a number or a
// property. The tuple is built in a local, so color changes only when all of it was read.
bool ShaderTextParser::ParseColor(VectorVal& color)
{
    if (Peek().kind == kTokenPropertyName)
    {
        // Clearing first matters because the colour may hold inherited components, which would
        // otherwise stay beside the new name.
        color = VectorVal();
        color.name = PropertyID(Take().text);
        return true;
    }
    VectorVal parsed;
    if (!Expect('(') || !ParseValue(parsed.val[0]) || !Expect(',') || !ParseValue(parsed.val[1]) || !Expect(',') ||
        !ParseValue(parsed.val[2]))
        return false;
    // The fourth component is optional and is then the constant 1, so (0.5, 0.5, 0.5) is opaque.
    parsed.val[3] = FloatVal(1.0f, -1);
    if (Accept(',') && !ParseValue(parsed.val[3]))
        return false;
    if (!Expect(')'))
        return false;
    color = parsed;
    return true;
}

bool ShaderTextParser::ParseTags(std::map<int, int>& tags)
{
    Take();
    if (!Expect('{'))
        return false;
    for (;;)
    {
        const int kind = Peek().kind;
        if (kind == '}')
        {
            Take();
            return true;
        }
        // Identifier = identifier, or string = string.
        if (kind != kTokenIdentifier && kind != kTokenString)
            return SyntaxError();
        const std::string key(Take().text);
        ShaderToken value;
        // The value must be of the same kind as the key, so mixing an identifier with a string is
        // a syntax error.
        if (!Expect('=') || !Expect(kind, &value))
            return false;
        // Assignment by key lets a later tag replace an earlier or inherited one, while inherited
        // tags that are not named stay.
        tags[GetTagID(key)] = GetTagID(std::string(value.text));
    }
}

// Writes straight into the current record, so colours that the block does not mention keep their
// inherited values. An empty block changes nothing.
bool ShaderTextParser::ParseMaterial()
{
    Take();
    if (!Expect('{'))
        return false;
    ParserShaderState& state = Top();
    for (;;)
    {
        switch (Take().kind)
        {
        case kTokenDiffuse:
            if (!ParseColor(state.diffuse))
                return false;
            break;
        case kTokenAmbient:
            if (!ParseColor(state.ambient))
                return false;
            break;
        case kTokenSpecular:
            if (!ParseColor(state.specular))
                return false;
            break;
        case kTokenEmission:
            if (!ParseColor(state.emission))
                return false;
            break;
        case kTokenShininess:
            if (!ParseValue(state.shininess))
                return false;
            break;
        case '}':
            return true;
        default:
            return SyntaxError();
        }
    }
}

// Works on the current record like ParseMaterial. Values not mentioned keep what they had, which
// at the outermost level are the references to the built-in fog properties.
bool ShaderTextParser::ParseFog()
{
    Take();
    if (!Expect('{'))
        return false;
    ParserShaderState& state = Top();
    for (;;)
    {
        switch (Take().kind)
        {
        case kTokenColor:
            if (!ParseColor(state.fogColor))
                return false;
            break;
        case kTokenMode:
            if (!ExpectValue(kTokenFogMode, state.fogMode))
                return false;
            break;
        case kTokenDensity:
            if (!ParseValue(state.fogDensity))
                return false;
            break;
        case kTokenRange:
            if (!ParseValue(state.fogStart) || !Expect(',') || !ParseValue(state.fogEnd))
                return false;
            break;
        case '}':
            return true;
        default:
            return SyntaxError();
        }
    }
}

// Needs at least one Bind line, as the closing brace is tested only after the first. The bindings
// are added to the inherited ones and replace them target by target.
bool ShaderTextParser::ParseBindChannels()
{
    Take();
    if (!Expect('{'))
        return false;
    do
    {
        std::string source;
        int target = 0;
        if (!Expect(kTokenBind) || !ExpectString(source) || !Expect(',') || !ExpectValue(kTokenTargetChannel, target))
            return false;
        const int sourceChannel = SourceChannelFromName(source);
        // A binding refused by the validation is left out while the parse goes on. A source name
        // that is not known arrives here as -1.
        if (ValidateChannelBinding(sourceChannel, target, m_Errors))
            Top().channels.Bind(sourceChannel, target);
    } while (Peek().kind != '}');
    Take();
    return true;
}

bool ShaderTextParser::ParseStateCommand()
{
    // The reference stays valid for the whole command because no state command pushes or pops a
    // record. A new command that did so would have to fetch Top again.
    ParserShaderState& state = Top();
    switch (Peek().kind)
    {
    case kTokenTags:
        return ParseTags(state.tags);
    case kTokenLOD:
    {
        Take();
        float lod = 0.0f;
        if (!ExpectNumber(lod))
            return false;
        // The number is read as a float, so a fraction is cut off and a huge value clamped.
        state.lod = SaturateToInt(lod);
        return true;
    }
    case kTokenName:
    {
        Take();
        std::string name;
        if (!ExpectString(name))
            return false;
        state.name = ToUpperCopy(name);
        return true;
    }
    case kTokenZTest:
    {
        Take();
        const ShaderToken token = Take();
        if (token.kind == kTokenCompareFunction)
            state.zTest = token.value;
        else if (token.kind == kTokenOff)
            state.zTest = 0;
        else
            return SyntaxError();
        return true;
    }
    case kTokenAlphaTest:
    {
        Take();
        const ShaderToken token = Take();
        if (token.kind == kTokenOff)
        {
            state.alphaTest = 0;
            return true;
        }
        if (token.kind != kTokenCompareFunction)
            return SyntaxError();
        // The reference value goes into a local first, so the function and its reference change
        // together, after both were read. AlphaTest Off leaves the old reference value in place.
        FloatVal reference;
        if (!ParseValue(reference))
            return false;
        state.alphaTest = token.value;
        state.alphaTestRef = reference;
        return true;
    }
    case kTokenZWrite:
        Take();
        return ParseSwitch(state.zWrite);
    case kTokenAlphaToMask:
        Take();
        return ParseSwitch(state.alphaToMask);
    case kTokenLighting:
        Take();
        return ParseSwitch(state.lighting);
    case kTokenSeparateSpecular:
        Take();
        return ParseSwitch(state.separateSpecular);
    case kTokenCull:
    {
        Take();
        const ShaderToken token = Take();
        if (token.kind == kTokenCullMode)
            state.cull = token.value;
        else if (token.kind == kTokenOff)
            state.cull = 0;
        else
            return SyntaxError();
        return true;
    }
    case kTokenBlend:
    {
        Take();
        if (Accept(kTokenOff))
        {
            // Off writes the default factors, source 1 and destination 0, for colour and alpha
            // alike, so it also undoes separate alpha factors inherited from an outer block.
            state.srcBlend = state.srcBlendAlpha = 1;
            state.dstBlend = state.dstBlendAlpha = 0;
            return true;
        }
        int src = 0, dst = 0;
        if (!ExpectValue(kTokenBlendFactor, src) || !ExpectValue(kTokenBlendFactor, dst))
            return false;
        // One pair serves colour and alpha; a second pair after a comma sets alpha alone. The
        // record is written only after every factor was read.
        int srcAlpha = src, dstAlpha = dst;
        if (Accept(',') && (!ExpectValue(kTokenBlendFactor, srcAlpha) || !ExpectValue(kTokenBlendFactor, dstAlpha)))
            return false;
        state.srcBlend = src;
        state.dstBlend = dst;
        state.srcBlendAlpha = srcAlpha;
        state.dstBlendAlpha = dstAlpha;
        return true;
    }
    case kTokenBlendOp:
    {
        Take();
        int op = 0;
        if (!ExpectValue(kTokenBlendOperation, op))
            return false;
        // As with the blend factors, alpha follows colour unless a second operation is given.
        int opAlpha = op;
        if (Accept(',') && !ExpectValue(kTokenBlendOperation, opAlpha))
            return false;
        state.blendOp = op;
        state.blendOpAlpha = opAlpha;
        return true;
    }
    case kTokenColorMask:
    {
        Take();
        const ShaderToken token = Take();
        if (token.kind == kTokenMaskWord)
            state.colorMask = token.value;
        else if (token.kind == kTokenOff)
            state.colorMask = 0;
        else
            return SyntaxError();
        return true;
    }
    case kTokenOffset:
    {
        Take();
        float factor = 0.0f, units = 0.0f;
        if (!ExpectNumber(factor) || !Expect(',') || !ExpectNumber(units))
            return false;
        state.offsetFactor = factor;
        state.offsetUnits = units;
        return true;
    }
    case kTokenColor:
        Take();
        return ParseColor(state.color);
    case kTokenColorMaterial:
        Take();
        return ExpectValue(kTokenColorMaterialMode, state.colorMaterial);
    case kTokenMaterial:
        return ParseMaterial();
    case kTokenFog:
        return ParseFog();
    case kTokenBindChannels:
        return ParseBindChannels();
    case kTokenProgram:
        return ParseProgram();
    default:
        return SyntaxError();
    }
}

// Reads one Program block into the slot for its type. A block whose subprograms were all skipped
// still fills its slot.
bool ShaderTextParser::ParseProgram()
{
    Take();
    std::string type;
    if (!ExpectString(type) || !Expect('{') || !Enter(kBlockEntries))
        return false;
    auto program = std::make_unique<ParserProgram>();
    while (Peek().kind == kTokenSubProgram)
    {
        if (!ParseSubProgram(*program))
            return false;
    }
    if (!Expect('}'))
        return false;
    Leave(kBlockEntries);

    // Outside a pass the slots are emptied by the next pass, so such blocks are dropped.
    int slot = 0;
    if (type == "vp")
        slot = 1;
    else if (type == "fp")
        slot = 2;
    // The type is judged only after the whole block was read, so a wrong one is recorded as an
    // error and parsing resumes behind the block.
    if (slot == 0)
    {
        AddError("Shader program had errors");
        return true;
    }
    // A second block of the same type records an error and then replaces the first.
    if (m_ProgramSlots[slot] != nullptr)
        AddError(FormatString("Shader program of type '%s' already exists", type.c_str()));
    m_ProgramSlots[slot] = std::move(program);
    return true;
}

// Reads one subprogram with its optional platform label, and adds it to program only if it suits
// the renderer.
bool ShaderTextParser::ParseSubProgram(ParserProgram& program)
{
    Take();
    // Without a label the flag is still false, so such a subprogram is kept for every renderer.
    if (Peek().kind == kTokenString)
        m_SkipSubProgram = SkipSubProgramForRenderer(std::string(Take().text), m_Renderer);
    if (!Expect('{') || !Enter(kBlockEntries))
        return false;
    // A dropped subprogram is still read through, but produces nothing.
    std::unique_ptr<ParserSubProgram> subProgram;
    if (!m_SkipSubProgram)
        subProgram = std::make_unique<ParserSubProgram>();
    for (bool done = false; !done;)
    {
        if (!ParseSubProgramItem(subProgram.get(), done))
            return false;
    }
    Leave(kBlockEntries);
    if (subProgram != nullptr)
        program.subPrograms.push_back(std::move(subProgram));
    m_SkipSubProgram = false;
    return true;
}

// Reads one item, or the closing brace, which sets done. With a null subProgram the items are
// checked and consumed in the same way but stored nowhere, so a syntax error in a skipped
// subprogram still stops the parse.
bool ShaderTextParser::ParseSubProgramItem(ParserSubProgram* subProgram, bool& done)
{
    const ShaderToken token = Take();
    switch (token.kind)
    {
    case kTokenString:
        if (subProgram != nullptr)
            subProgram->source.assign(token.text);
        return true;
    case kTokenBind:
    {
        std::string source;
        int target = 0;
        if (!ExpectString(source) || !ExpectValue(kTokenTargetChannel, target))
            return false;
        // Program bindings are the compiler's own and are not checked.
        if (subProgram != nullptr)
            subProgram->channels.Bind(SourceChannelFromName(source), target);
        return true;
    }
    case kTokenFloat:
    case kTokenVector:
    case kTokenMatrix:
    {
        float index = 0.0f;
        ShaderToken name;
        if (!ExpectNumber(index) || !Expect(kTokenPropertyName, &name))
            return false;
        // Only Matrix takes a second number, its row count, which is 4 when left out.
        float rows = 4.0f;
        if (token.kind == kTokenMatrix && Peek().kind == kTokenNumber)
            rows = Take().number;
        if (subProgram == nullptr)
            return true;
        std::vector<ParserValueParam>* values = &subProgram->valueParams;
        std::vector<ParserMatrixParam>* matrices = &subProgram->matrixParams;
        // A constant buffer has no closing mark: after a ConstBuffer item, parameters belong to
        // the latest buffer. Those meant for the subprogram itself must therefore come before the
        // first one.
        if (!subProgram->constantBuffers.empty())
        {
            values = &subProgram->constantBuffers.back().valueParams;
            matrices = &subProgram->constantBuffers.back().matrixParams;
        }
        if (token.kind == kTokenMatrix)
            matrices->push_back({std::string(name.text), SaturateToInt(index), SaturateToInt(rows)});
        else
            values->push_back({std::string(name.text), SaturateToInt(index), token.kind == kTokenFloat ? 1 : 4});
        return true;
    }
    case kTokenSetTexture:
    {
        bool hasIndex = false;
        float index = 0.0f;
        if (Peek().kind == kTokenNumber)
        {
            hasIndex = true;
            index = Take().number;
        }
        ShaderToken name;
        int dimension = 0;
        if (!Expect(kTokenPropertyName, &name) || !ExpectValue(kTokenTextureDimension, dimension))
            return false;
        if (subProgram != nullptr)
        {
            // Without an index the slot is the number of textures read so far, so the third
            // SetTexture line gets slot 2. Textures with an explicit index count as well.
            const int slot = hasIndex ? SaturateToInt(index) : static_cast<int>(subProgram->textureParams.size());
            subProgram->textureParams.push_back({std::string(name.text), slot, dimension});
        }
        return true;
    }
    case kTokenKeywords:
        if (!Expect('{'))
            return false;
        while (Peek().kind == kTokenString)
        {
            const std::string keyword(Take().text);
            if (subProgram == nullptr)
                continue;
            // The two words hold 32 keywords each: index 40 sets bit 40 - 32 = 8 of the second
            // word. Indices from 32 upwards count only below kMaxShaderKeywords.
            const int index = GetShaderKeywordIndex(keyword);
            if (index < 32)
                subProgram->keywordMask[0] |= uint32_t(1) << index;
            else if (index < kMaxShaderKeywords)
                subProgram->keywordMask[1] |= uint32_t(1) << (index - 32);
        }
        return Expect('}');
    case kTokenConstBuffer:
    case kTokenBindCB:
    {
        std::string name;
        float number = 0.0f;
        if (!ExpectString(name) || !ExpectNumber(number))
            return false;
        if (subProgram == nullptr)
            return true;
        // ConstBuffer opens a buffer with the number as its size; BindCB only records a name with
        // its number.
        if (token.kind == kTokenConstBuffer)
        {
            ParserConstantBuffer buffer;
            buffer.name = std::move(name);
            buffer.size = SaturateToInt(number);
            subProgram->constantBuffers.push_back(std::move(buffer));
        }
        else
            subProgram->bufferBindings.emplace_back(std::move(name), SaturateToInt(number));
        return true;
    }
    case '}':
        done = true;
        return true;
    default:
        return SyntaxError();
    }
}
} // namespace
} // namespace ShaderLang

std::unique_ptr<ShaderLang::ParserShader> ParseShaderText(const char* text, size_t length, int renderer,
                                                          ShaderErrors& errors)
{
    // Cleared before any token is read, so a text that fails early does not keep the name of the
    // shader parsed before it.
    CurrentShaderName.clear();
    // A null text is parsed as an empty one, whatever length was passed.
    if (text == nullptr)
        length = 0;
    ShaderLang::ShaderTextParser parser(text, length, renderer, errors);
    return parser.Run();
}
