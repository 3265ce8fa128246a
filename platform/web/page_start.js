// The page's start: the program buttons, the gallery's entries, and the figure the address
// (or the last visit) names. Last of the page's scripts, once every part is defined.

for (const button of programButtons)
  button.addEventListener('click', () => {
    const address = '#' + button.dataset.program;
    if (location.hash !== address) history.pushState(null, '', address);
    shownAddress = location.hash;
    start(button.dataset.program);
    answer.focus();
  });
terminal.addEventListener('click', () => answer.focus());

// The gallery: each entry a link to its figure, at the size its picture was drawn.
for (const entry of gallery) {
  const item = document.createElement('li');
  const link = document.createElement('a');
  link.href = addressOf(entry.program, entry.answers, entry.size);
  const picture = document.createElement('img');
  picture.src = entry.picture;
  picture.alt = '';
  const title = document.createElement('span');
  title.textContent = entry.title;
  link.append(picture, title);
  // The entry shown already is drawn again: the address does not change.
  link.addEventListener('click', (event) => {
    if (link.hash === location.hash) {
      event.preventDefault();
      openAddress();
    }
  });
  item.appendChild(link);
  element('gallery').appendChild(item);
}

sizeInput.value = store.get('size', sizeInput.value);
if (!location.hash && store.get('last', '')) history.replaceState(null, '', store.get('last', ''));
openAddress();
