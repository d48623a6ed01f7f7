unit Square;

interface

procedure RunSquare;

implementation

procedure RunSquare;
begin
  WriteLn('Square');
end;

end.
