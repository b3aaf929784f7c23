#include "ui/logic/page_script.h"

#include "foundation/ustring.h"

#include <fmt/format.h>

#include <charconv>

namespace {

// The mean height of the items on the page, as the height each item of an empty group is given (6.5em
// without items to measure).
constexpr const char *measureItemHeight =
    "if(!b.style.getPropertyValue('--item-height')){var s=0,c=0;for(var i=0;i<b.children.length;i++){"
    "var e=b.children[i];if(e.id&&e.id.indexOf('iid:')==0){s+=e.offsetHeight;c++;}}"
    "if(c&&s)b.style.setProperty('--item-height',(s/c).toFixed(1)+'px');}";

// Puts the slices still waiting into their groups (fillGroupScript), where there are any.
constexpr const char *flushSlices = "if(window.zandrelFlush)window.zandrelFlush();";

// The page's slice filler, made once per page: zandrelFill(g, all) puts the next items of group g in, keeps
// the group as high as it was until its last item, keeps the view in place for a group above it, and asks for
// the next turn after a frame; once the group is whole it tells the background build. A group within a screen
// of the view (or any, when `all`) takes every slice at once. One farther away takes, in batches laid out at
// once (the group's height is read), as many items as fit in zandrelBudget ms at the cost per item measured
// so far (zandrelItemMs), at least one: what an item costs to lay out varies with its text and the machine,
// and the next frame waits for the whole turn. A slice is parsed apart from the page (a template's content)
// and its items moved in from there. zandrelFlush() finishes every group.
// The engine keeps the page's element ids in one table that doubles once the ids fill three fifths of it;
// the new table is fresh memory, zeroed and faulted in at once, which from about 20,000 ids (2.6 MB, then
// 5.2 MB at about 39,000) takes 15-40 ms by itself. So the items whose ids come within zandrelIdSpan below
// (or a few above) such a count are moved in turns of their own, one item each: the turn that grows the table
// does nothing else, and is kept out of the cost per item. zandrelIds counts the page's ids (counted once,
// then kept by the fills).
constexpr const char *sliceFiller =
    "if(!window.zandrelFill){window.zandrelFilling=[];window.zandrelBudget=10;window.zandrelItemMs=2;"
    "window.zandrelIdSpan=60;"
    "window.zandrelIdsIn=function(e){return e?(e.id?1:0)+e.querySelectorAll('[id]').length:0;};"
    "window.zandrelNearGrowth=function(k){var n=window.zandrelIds,w=window.zandrelIdSpan,b=32768;"
    "while(b*0.6+12<=n)b*=2;b=Math.floor(b*0.6);return n+k+w>=b&&n<b+12;};"
    "window.zandrelLeft=function(g){var l=g.zandrelSlices,p=g.zandrelPart;"
    "return !!l&&(l.length>0||!!p&&!!p.firstChild);};"
    "window.zandrelFill=function(g,all){var r=g.getBoundingClientRect(),h=r.height,y=window.scrollY,"
    "above=r.bottom<=0,near=r.bottom>-innerHeight&&r.top<2*innerHeight,l=g.zandrelSlices,"
    "t=performance.now(),p,c,d;"
    "if(!window.zandrelLeft(g)){g.parentNode.removeChild(g);d=-h;}"
    "else if(all||near){var i0=window.zandrelIds!==undefined?window.zandrelIdsIn(g):0;"
    "if(g.zandrelPart)g.appendChild(g.zandrelPart);g.zandrelPart=null;"
    "while(l.length)g.insertAdjacentHTML('beforeend',l.shift());"
    "if(window.zandrelIds!==undefined)window.zandrelIds+=window.zandrelIdsIn(g)-i0;"
    "g.style.minHeight='';d=g.getBoundingClientRect().height-h;}"
    "else{g.style.minHeight=h+'px';"
    "if(window.zandrelIds===undefined)window.zandrelIds=document.querySelectorAll('[id]').length;"
    "var z=0,tm=0;"
    "do{var s=performance.now(),"
    "n=Math.max(1,Math.floor((window.zandrelBudget-(s-t))/window.zandrelItemMs)),m=0,k;"
    "for(;m<n&&window.zandrelLeft(g);m++){p=g.zandrelPart;"
    "if(!p||!p.firstChild){c=document.createElement('template');c.innerHTML=l.shift();"
    "p=g.zandrelPart=c.content;}"
    "k=window.zandrelIdsIn(p.firstElementChild);"
    "if(window.zandrelNearGrowth(k)){if(tm||m){z=1;break;}z=2;}"
    "do{c=p.firstChild;g.appendChild(c);}while(c.nodeType!==1&&p.firstChild);"
    "window.zandrelIds+=k;if(z==2){m++;break;}}"
    "tm+=m;if(m){d=g.getBoundingClientRect().height-h;"
    "if(z!=2)window.zandrelItemMs=(window.zandrelItemMs+Math.max(0.05,(performance.now()-s)/m))/2;}"
    "}while(!z&&window.zandrelLeft(g)&&performance.now()-t+window.zandrelItemMs<window.zandrelBudget);"
    "if(!window.zandrelLeft(g)){g.style.minHeight='';d=g.getBoundingClientRect().height-h;}}"
    "if(above&&d)window.scrollTo(window.scrollX,y+d);"
    "if(window.zandrelLeft(g)){requestAnimationFrame(function(){setTimeout(function(){"
    "if(window.zandrelLeft(g))window.zandrelFill(g,false);},0);});return;}"
    "g.zandrelSlices=null;g.zandrelPart=null;"
    "var f=window.zandrelFilling,i=f.indexOf(g);if(i>=0)f.splice(i,1);"
    "if(window.zandrelGroupFilled)window.zandrelGroupFilled();};"
    "window.zandrelFlush=function(){window.zandrelFilling.slice().forEach(function(g){"
    "if(window.zandrelLeft(g))window.zandrelFill(g,true);});};}";

// A page piece is mostly markup: in a single-quoted literal its double quotes and angle brackets stay as they
// are, so the script is hardly larger than the piece. The script is never placed inside markup, so only
// what ends a string or a line of script is escaped.
void appendMarkupLiteral(std::string_view html, std::string &script)
{
    const std::string valid = makeValidUtf8(html);
    script.reserve(script.size() + valid.size() + valid.size() / 64 + 32);
    script += '\'';
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        if (c == '\\' || c == '\'') {
            script += '\\';
            script += static_cast<char>(c);
        } else if (c < 0x20) {
            script += fmt::format("\\u{:04x}", c);
        } else if (c == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(valid[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
            script += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            script += static_cast<char>(c);
        }
    }
    script += '\'';
}

} // namespace

std::string jsStringLiteral(std::string_view text)
{
    const std::string valid = makeValidUtf8(text);
    std::string out = "\"";
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        // U+2028 and U+2029 end a line in older JavaScript: E2 80 A8 / E2 80 A9.
        if (c == 0xE2 && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(valid[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(valid[i + 2]) == 0xA9)) {
            out += static_cast<unsigned char>(valid[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '<':
        case '>':
        case '&':
            out += fmt::format("\\u{:04x}", c);
            break;
        default:
            if (c < 0x20 || c == 0x7F)
                out += fmt::format("\\u{:04x}", c);
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string replaceElementScript(std::string_view id, std::string_view html)
{
    return fmt::format(
        "(function(){{{}var e=document.getElementById({});if(!e)return 0;e.outerHTML={};return 1;}})()",
        flushSlices, jsStringLiteral(id), jsStringLiteral(html));
}

std::string removeElementScript(std::string_view id, bool scrollFirst)
{
    return fmt::format("(function(){{{}var e=document.getElementById({});if(!e)return 0;{}"
                       "e.parentNode.removeChild(e);return 1;}})()",
                       flushSlices, jsStringLiteral(id), scrollFirst ? "e.scrollIntoView(true);" : "");
}

std::string lockLinkScript(std::string_view id, std::string_view label, bool locked)
{
    return fmt::format("(function(){{{}var e=document.getElementById({});if(!e)return 0;"
                       "var s=e.getAttribute(\"src\");"
                       "if(typeof s===\"string\"&&s.indexOf(\"_\")>=0)"
                       "e.setAttribute(\"src\",s.substring(0,s.lastIndexOf(\"_\")+1)+\"{}\");"
                       "e.setAttribute(\"alt\",{});e.innerText={};return 1;}})()",
                       flushSlices, jsStringLiteral(id), locked ? 1 : 0, jsStringLiteral(label),
                       jsStringLiteral(label));
}

std::string scrollIntoViewScript(std::string_view id)
{
    return fmt::format("(function(){{{}var e=document.getElementById({});if(!e)return 0;"
                       "e.scrollIntoView(true);return 1;}})()",
                       flushSlices, jsStringLiteral(id));
}

std::string watchGroupsScript(std::string_view handler, std::uint64_t page, bool background)
{
    // The observer is kept by the page's window object, which lives as long as the page.
    return fmt::format(
        "(function(){{var b=document.body;if(!b)return 0;{0}"
        "var m=window.webkit&&window.webkit.messageHandlers&&window.webkit.messageHandlers[{1}];"
        "if(!m||!window.IntersectionObserver)return 0;"
        "var o=new IntersectionObserver(function(es){{es.forEach(function(e){{if(!e.isIntersecting)return;"
        "o.unobserve(e.target);m.postMessage('{2}:'+e.target.id.substring({3}));}});}},"
        "{{rootMargin:'100% 0px'}});"
        "window.zandrelGroupWatch=o;"
        "document.querySelectorAll('div.{4}:empty').forEach(function(g){{o.observe(g);}});"
        // The background build (where it is on): after a frame, the first empty group is asked for; the next
        // one only once that one was filled (each fill calls zandrelGroupFilled), so one group is built per
        // turn. Where it is off, no fill starts it.
        "var q=function(f){{requestAnimationFrame(function(){{setTimeout(f,0);}});}},p=null;"
        "var s=function(){{if(p&&p.isConnected&&!p.firstChild)return;"
        "var g=document.querySelector('div.{4}:empty');p=g;if(!g){{window.zandrelBuilt=1;return;}}"
        "o.unobserve(g);m.postMessage('{2}:'+g.id.substring({3}));}};"
        "if({5}){{window.zandrelGroupFilled=function(){{q(s);}};q(s);}}return 1;}})()",
        measureItemHeight, jsStringLiteral(handler), page, std::string_view(kItemGroupClass).size() + 1,
        kItemGroupClass, background ? 1 : 0);
}

std::string fillGroupScript(std::string_view id, const std::vector<std::string> &slices)
{
    std::string script = fmt::format("(function(){{{}var g=document.getElementById({});"
                                     "if(!g||g.firstChild||g.zandrelSlices)return 0;"
                                     "if(window.zandrelGroupWatch)window.zandrelGroupWatch.unobserve(g);"
                                     "g.zandrelSlices=[",
                                     sliceFiller, jsStringLiteral(id));
    for (std::size_t i = 0; i < slices.size(); ++i) {
        if (i > 0)
            script += ',';
        appendMarkupLiteral(slices[i], script);
    }
    script += "];window.zandrelFilling.push(g);window.zandrelFill(g,false);return 1;})()";
    return script;
}

std::string fillGroupScript(std::string_view id, std::string_view html)
{
    std::vector<std::string> slices;
    if (!html.empty())
        slices.emplace_back(html);
    return fillGroupScript(id, slices);
}

std::string flushSlicesScript()
{
    return fmt::format("(function(){{{}return 1;}})()", flushSlices);
}

std::string hasElementScript(std::string_view id)
{
    return fmt::format("(function(){{{}return document.getElementById({})?1:0;}})()", flushSlices,
                       jsStringLiteral(id));
}

std::string styleSheetScript(std::string_view id, std::string_view css)
{
    return fmt::format(
        "(function(){{var s=document.getElementById({0});if(!s){{s=document.createElement('style');"
        "s.id={0};(document.head||document.documentElement).appendChild(s);}}"
        "s.textContent={1};return 1;}})()",
        jsStringLiteral(id), jsStringLiteral(css));
}

std::string focusedItemScript()
{
    std::string script = "(function(){";
    script += flushSlices;
    script +=
        "var a=document.activeElement,e=a;"
        "while(e&&!(e.id&&e.id.indexOf('iid:')==0))e=e.parentElement;"
        "var r=null;if(e&&a)r=a.getBoundingClientRect();"
        "if(!e){var all=document.querySelectorAll('div[id^=\"iid:\"]');"
        "for(var i=0;i<all.length&&!e;i++)if(all[i].getBoundingClientRect().bottom>0)e=all[i];"
        "if(e){var b=e.getBoundingClientRect();r={left:b.left,bottom:Math.max(b.top,0)+20};}}"
        "if(!e)return '';"
        "var w=window.innerWidth,h=window.innerHeight;"
        "var "
        "x=Math.round(Math.min(Math.max(r.left,0),w-1)),y=Math.round(Math.min(Math.max(r.bottom,0),h-1));"
        "return e.id.substring(4)+' '+x+' '+y;})()";
    return script;
}

std::optional<FocusedPageItem> parseFocusedItem(std::string_view answer)
{
    FocusedPageItem item;
    const std::size_t first = answer.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : answer.find(' ', first + 1);
    if (first == 0 || second == std::string_view::npos)
        return std::nullopt;
    item.id = std::string(answer.substr(0, first));
    const auto number = [](std::string_view text, int &value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() && !text.empty();
    };
    if (!number(answer.substr(first + 1, second - first - 1), item.x) ||
        !number(answer.substr(second + 1), item.y))
        return std::nullopt;
    return item;
}

std::string blurFocusedElementScript()
{
    return "(function(){var a=document.activeElement;if(a&&a!==document.body&&a.blur)a.blur();return 1;})()";
}
