unit Strings;

interface

procedure RunStrings;

implementation

procedure RunStrings;
begin
  WriteLn('Strings');
end;

end.
