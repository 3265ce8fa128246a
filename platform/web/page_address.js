// The figure as a link: its address written and read back, opened, and copied; the size
// field kept (page.js holds the runs it starts).

// A figure's address: `#program?a=answer,answer…&size=WxH`, each answer as a URI component.
function addressOf(name, words, size) {
  return `#${name}?a=${words.map(encodeURIComponent).join(',')}&size=${encodeURIComponent(size)}`;
}

// The size field's rule, told to a reader of the field and in a link's refusal.
const sizeLimit = 32767;
const sizeWords = `ширина x высота в пикселях, каждая от 2 до ${sizeLimit}`;
element('size-note').textContent = `${sizeWords}; для следующего запуска`;

// The address read back: {name, answers, size}, or {error} in words; null for none.
function readAddress(hash) {
  const text = hash.replace(/^#/, '');
  if (!text) return null;
  const decoded = (part) => {
    try {
      return decodeURIComponent(part);
    } catch (e) {
      return null;
    }
  };
  const [name, query] = text.split(/\?(.*)/s);
  if (!Object.prototype.hasOwnProperty.call(programs, name))
    return {error: `нет программы «${decoded(name) ?? name}»; есть ${Object.keys(programs).join(', ')}.`};
  const link = {name, answers: [], size: null};
  for (const part of (query || '').split('&').filter((p) => p)) {
    const [key, value = ''] = part.split(/=(.*)/s);
    const words = value === '' ? [] : value.split(',').map(decoded);
    if (words.some((word) => word === null || /[\x00-\x1f]/.test(word)))
      return {error: `в ней испорченный знак: «${part}».`};
    if (key === 'a') {
      link.answers = words;
    } else if (key === 'size') {
      const size = /^(\d+)x(\d+)$/.exec(words.join(','));
      if (!size || [size[1], size[2]].some((n) => +n < 2 || +n > sizeLimit))
        return {error: `размер «${words.join(',')}» не ${sizeWords}.`};
      link.size = size[0];
    } else {
      return {error: `непонятная часть «${part}».`};
    }
  }
  return link;
}

// The address opened: its program's dialogue, its answers typed in, at its size.
function openAddress() {
  shownAddress = location.hash;
  const link = readAddress(location.hash);
  if (!link || link.error) {
    start(link && run ? run.name : 'gencurve');
    if (link) tell(`ссылка не открыта: ${link.error}`, true);
  } else {
    if (link.size) setSize(link.size);
    start(link.name, {script: link.answers, fromAddress: true});
  }
  answer.focus();
}

window.addEventListener('hashchange', () => {
  if (location.hash !== shownAddress) openAddress();
});

function setSize(size) {
  sizeInput.value = size;
  store.set('size', size);
}
sizeInput.addEventListener('input', () => store.set('size', sizeInput.value.trim()));

element('copy-link').addEventListener('click', async () => {
  const link = location.href;
  try {
    await navigator.clipboard.writeText(link);
    tell(`Ссылка скопирована: ${link}`, false);
  } catch (e) {
    tell(`Скопируйте ссылку: ${link}`, false);
  }
});
