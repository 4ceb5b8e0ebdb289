/*
 * Builds complete HTML pages as strings by joining raw literals, with one stylesheet and one
 * signalling script shared by the reader page and both video pages. In the browser, a page reads
 * its query string, derives media addresses from it and starts playback. Media events and button
 * clicks then end in signal(), whose queue and record of sent keys live in the page, so a reload
 * starts them afresh. The shared script comes first in the script element, so its state is set up
 * before page code calls it.
 */
#include "webPages.h"

namespace demo {

// Sends each signal once, a little apart, so every one is its own navigation.
static const char* pageSignalScript() {
  // A key is marked in sent before it is queued, so handlers that fire repeatedly, such as
  // ontimeupdate, can call signal() freely. The time is taken when the signal is queued, not when
  // it leaves, and counts from page load: vid50 reached after 12.3 s becomes "vid50-12.3". The
  // first signal goes out at once and the next ones 60 ms apart. sending stays true until a flush
  // finds the queue empty, so a signal raised during the wait joins the running timer instead of
  // overwriting the fragment early.
  return R"JS(
var started = Date.now(), sent = {}, queue = [], sending = false;
function seconds() { return Math.max(0, (Date.now() - started) / 1000).toFixed(1); }
function signal(key, withTime) {
  if (sent[key]) return;
  sent[key] = true;
  queue.push(withTime ? key + '-' + seconds() : key);
  if (!sending) flush();
}
function flush() {
  if (!queue.length) { sending = false; return; }
  sending = true;
  location.hash = queue.shift();
  setTimeout(flush, 60);
}
)JS";
}

// Goes in ahead of each page's own rules, so a later rule of equal weight wins: the video page's
// body background replaces the gradient set here.
static const char* pageStyle() {
  // A pressed button moves down 4px while its shadow shrinks from 5px to 1px, so its lower edge
  // stays in place. The #close rule can shrink the 92px .round size to 76px because an id outranks
  // a class.
  return R"CSS(
html, body { margin: 0; height: 100%; overflow: hidden; font-family: Andika, Quicksand, sans-serif; }
body { background: radial-gradient(circle at 50% 30%, #fff8e1, #ffe0b2); color: #3e2723; }
.round { position: absolute; border: none; border-radius: 50%; color: #fff; font-size: 44px; font-weight: bold;
         width: 92px; height: 92px; box-shadow: 0 5px 0 rgba(0,0,0,.25); cursor: pointer; }
.round:active { transform: translateY(4px); box-shadow: 0 1px 0 rgba(0,0,0,.25); }
#close { top: 20px; right: 20px; width: 76px; height: 76px; font-size: 36px; background: #78909c; }
)CSS";
}

// The book parameter is base64: a decoded "book.12" gives the folder ../downloads/b12/. The three
// data scripts load one after another, so timings and lip shapes are there before show(0) needs
// them. Progress up to book75 counts pages shown: of four pages, the second sends book50 and the
// third book75, while book100 waits for the last page's audio to end. Highlighting pairs word k
// with timing k, so both must keep the same order and count. Lip shapes must be sorted by time, as
// the last one already reached wins.
std::string readerPageHtml() {
  return std::string(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Story</title><style>)HTML") +
         pageStyle() + R"CSS(
#stage { position: absolute; inset: 0; display: flex; flex-direction: column; align-items: center;
         justify-content: center; padding: 30px 140px; box-sizing: border-box; }
#pic { max-width: 78%; max-height: 58%; border-radius: 28px; border: 8px solid #fff;
       box-shadow: 0 8px 24px rgba(0,0,0,.18); background: #fff; }
#text { font-size: 40px; line-height: 1.35; text-align: center; margin-top: 26px; max-width: 100%; }
#text span { padding: 0 4px; border-radius: 10px; transition: background .1s; }
#text span.on { background: #ffd54f; }
#prev, #next { top: calc(50% - 46px); background: #ff8a65; font-size: 34px; font-family: sans-serif; }
#prev { left: 22px; } #next { right: 22px; }
#prev[disabled], #next[disabled] { opacity: .35; }
#reader { position: absolute; left: 26px; bottom: 22px; width: 110px; height: 110px; border-radius: 50%;
          background: #81c784; box-shadow: 0 5px 0 #519657; }
#reader .eye { position: absolute; top: 34px; width: 14px; height: 18px; border-radius: 50%; background: #263238; }
#reader .eye.l { left: 32px; } #reader .eye.r { right: 32px; }
#mouth { position: absolute; left: 35px; top: 66px; width: 40px; height: 8px; border-radius: 0 0 20px 20px;
         background: #6d1b1b; transition: height .06s; }
#count { position: absolute; bottom: 28px; right: 34px; font-size: 26px; color: #8d6e63; }
)CSS" + R"HTML(</style></head>
<body>
<div id="stage"><img id="pic" alt=""><div id="text"></div></div>
<button id="prev" class="round" aria-label="back">&#9664;</button>
<button id="next" class="round" aria-label="next">&#9654;</button>
<button id="close" class="round" aria-label="close">&#10005;</button>
<div id="reader"><div class="eye l"></div><div class="eye r"></div><div id="mouth"></div></div>
<div id="count"></div>
<script>)HTML" + pageSignalScript() + R"JS(
var query = new URLSearchParams(location.search);
var book = (function () { try { return atob(query.get('book') || '').replace('book.', ''); } catch (e) { return ''; } })();
var dir = '../downloads/b' + book + '/';
var pages = [], at = 0, audio = null, timings = [], shapes = [];

function load(src, done) {
  var s = document.createElement('script');
  s.src = src; s.onload = done; s.onerror = done;  // a missing file holds nothing
  document.head.appendChild(s);
}
function lines(text, sep) { return (text || '').split(sep).map(function (l) { return l.trim(); }).filter(Boolean); }

function show(i) {
  at = Math.max(0, Math.min(pages.length - 1, i));
  var p = pages[at], name = p.page_name.replace(/\.(wav|mp3)$/, ''), blocks = [];
  try { blocks = JSON.parse(p.page_content); } catch (e) {}
  var pic = document.getElementById('pic'), text = document.getElementById('text');
  var img = blocks.filter(function (b) { return b.type === 'img'; })[0];
  pic.style.display = img ? '' : 'none';
  if (img) pic.src = dir + 'images/' + name + '_' + img.blockId + '.jpg';
  var words = blocks.filter(function (b) { return b.type === 'text'; }).map(function (b) { return b.text || ''; }).join(' ');
  text.innerHTML = '';
  words.split(/\s+/).filter(Boolean).forEach(function (w) {
    var span = document.createElement('span'); span.textContent = w; text.appendChild(span); text.appendChild(document.createTextNode(' '));
  });
  timings = lines(window._b_highlight && _b_highlight[name], ',').map(function (l) {
    var f = l.split(/\s+/); return { from: parseFloat(f[0]), to: parseFloat(f[1]) };
  });
  shapes = lines(window._b_lipsync && _b_lipsync[name], /\n/).map(function (l) {
    var f = l.split(/\s+/); return { at: parseFloat(f[0]), shape: f[1] };
  });
  document.getElementById('prev').disabled = at === 0;
  document.getElementById('next').disabled = at === pages.length - 1;
  document.getElementById('count').textContent = (at + 1) + ' / ' + pages.length;
  if (audio) audio.pause();
  audio = new Audio(dir + 'audio/' + name + '.mp3');
  audio.ontimeupdate = follow;
  audio.onended = function () { mouth('X'); if (at === pages.length - 1) signal('book100', true); };
  audio.play().catch(function () {});
  var done = (at + 1) / pages.length;
  signal('book1', true);
  if (done >= 0.5) signal('book50', true);
  if (done >= 0.75) signal('book75', true);
}
function mouth(shape) {
  var open = { X: 8, A: 30, E: 20, O: 26 }[shape] || 14;
  document.getElementById('mouth').style.height = open + 'px';
}
function follow() {
  var t = audio.currentTime, spans = document.querySelectorAll('#text span');
  spans.forEach(function (s, k) { var w = timings[k]; s.className = w && t >= w.from && t < w.to ? 'on' : ''; });
  var cur = null;
  shapes.forEach(function (s) { if (s.at <= t) cur = s.shape; });
  mouth(cur || 'X');
}
document.getElementById('prev').onclick = function () { show(at - 1); };
document.getElementById('next').onclick = function () { show(at + 1); };
document.getElementById('close').onclick = function () { if (audio) audio.pause(); signal('exit', false); };

load(dir + 'content.js', function () {
  load(dir + 'highlight/highlight.js', function () {
    load(dir + 'lipsync/lipsync.js', function () {
      pages = (window._b_content && _b_content.pages) || [];
      if (!pages.length) { document.getElementById('text').textContent = 'This story cannot be opened.'; }
      signal('ready', false);
      if (pages.length) show(0);
    });
  });
});
</script></body></html>
)JS";
}

// `source`: a script expression giving the video's address.
static std::string videoPageHtml(const std::string& source) {
  // The first literal is wrapped in std::string because + cannot join two character pointers.
  // source is pasted in as script, not as quoted text, after query is defined, so it may use
  // query. The duration test skips updates before the length is known. In a 200 s video the marks
  // fall at 100, 150 and 180 s, and a jump past several queues them in rising order. A failed load
  // also sends ready, so the app is not left waiting for it.
  return std::string(R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>Video</title><style>)HTML") +
         pageStyle() + R"CSS(
body { background: #10141a; }
video { position: absolute; inset: 0; width: 100%; height: 100%; background: #000; }
#note { position: absolute; left: 0; right: 0; top: 45%; text-align: center; color: #fff; font-size: 34px; display: none; }
)CSS" + R"HTML(</style></head>
<body>
<video id="video" autoplay playsinline></video>
<div id="note">This video cannot be played.</div>
<button id="close" class="round" aria-label="close">&#10005;</button>
<script>)HTML" + pageSignalScript() + R"JS(
var query = new URLSearchParams(location.search);
var video = document.getElementById('video');
video.src = )JS" + source + R"JS(;
video.oncanplay = function () { signal('ready', false); };
video.onplaying = function () { signal('vid1', true); };
video.ontimeupdate = function () {
  if (!video.duration) return;
  var part = video.currentTime / video.duration;
  if (part >= 0.5) signal('vid50', true);
  if (part >= 0.75) signal('vid75', true);
  if (part >= 0.9) signal('vid90', true);
};
video.onended = function () { signal('vid100', true); };
video.onerror = function () { document.getElementById('note').style.display = 'block'; signal('ready', false); };
document.getElementById('close').onclick = function () { video.pause(); signal('exit', false); };
</script></body></html>
)JS";
}

// The address is relative to the page: two folders up, then videos/. The query value arrives
// decoded, so it is encoded again: "my clip.mp4" becomes my%20clip.mp4, and a slash in the name
// cannot add a folder level.
std::string offlineVideoPageHtml() {
  return videoPageHtml("'../../videos/' + encodeURIComponent(query.get('filename') || '')");
}

// The leading slash makes the address start at the server's root, wherever the page lies. The
// extension is added here, unlike in the offline page: category "animals" gives
// /videos/videos/animals.mp4.
std::string onlineVideoPageHtml() {
  return videoPageHtml("'/videos/videos/' + encodeURIComponent(query.get('category') || '') + '.mp4'");
}

}  // namespace demo
